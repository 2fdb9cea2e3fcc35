#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QStringList>

namespace peripherals {

// The parameters of a terminal (company code and station name) for its
// default scale item; the same as item 0.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString &nomeEstacao);

// The parameters of a terminal for one scale item (0: the default item). A
// terminal without a parameter row gives the initial values; database errors
// reach the caller.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString &nomeEstacao,
                                                          int itemBalanca);

// The statement "ROTINASBALANCA" as run for one item (0: the default item).
QStringList sqlRotinasBalanca(int itemBalanca);

} // namespace peripherals
