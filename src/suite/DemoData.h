#pragma once

#include "db/Dialect.h"

#include <QDate>
#include <QString>

namespace suite {

// Key facts of the demo data, for tests and the README.
namespace demo {
inline constexpr int kCodigoEmpresa = 1;
inline constexpr int kCarcacasDoDia = 200;         // ID_REGISTRO_ABATE 1..200 on the slaughter day
inline constexpr int kCarcacasDiaAnterior = 5;     // ID_REGISTRO_ABATE 201..205, the day before
inline constexpr int kIdLayoutCarcaca = 1;         // ZPL carcass label
inline constexpr int kIdApiEcotrace = 1;
inline constexpr int kIdApiClassificacao = 2;
inline constexpr int kPortaBalanca = 4001;         // scale simulator on 127.0.0.1
inline constexpr const char *kUrlServicos = "https://127.0.0.1:8443";
inline constexpr const char *kOutroTerminal = "ESTACAO-02";
} // namespace demo

// INSERT statements of one slaughter day (deterministic) for the demo
// terminal, plus the statements that move the sequences past the demo keys.
QString demoScript(db::Engine engine, const QDate &slaughterDay, const QString &terminalName);

} // namespace suite
