#pragma once

#include <QMetaType>

namespace peripherals {

// The link state a device reader reports with its error text.
enum class EstadoConexao { Aberta, Fechada, Erro };

} // namespace peripherals

Q_DECLARE_METATYPE(peripherals::EstadoConexao)
