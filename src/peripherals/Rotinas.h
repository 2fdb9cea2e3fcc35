#pragma once

// The terminal's device routines: parameters, opening and closing the scale
// and scanner ports, the local port settings file "PORT.INI".

#include "CarregaParametrizacaoPeriferico.h"
#include "ConfiguracaoPorta.h"
#include "PastaTemporaria.h"
#include "PortaSerialExiste.h"
#include "PortasDispositivo.h"
#include "SomenteNumeros.h"
#include "TParametrizacaoPeriferico.h"
