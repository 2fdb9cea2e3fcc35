#pragma once

#include "TBalanca.h"
#include "TParametrizacaoPeriferico.h"

namespace peripherals {

// Copies the terminal's protocol settings into the scale string interpreter
// when its routine ("TipoRotinaBalanca") is the generic one, "G"; any other
// routine leaves the interpreter as it was. Values are cut to 16 bits where
// the interpreter keeps a short. Returns whether the settings were copied.
bool ConfiguraBalanca(TBalanca &balanca, const TParametrizacaoPeriferico &parametros);

} // namespace peripherals
