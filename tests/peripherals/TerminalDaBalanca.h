#pragma once

#include "peripherals/TParametrizacaoPeriferico.h"

// The scale parameters of the terminal the scale simulator's default text
// fits: STX, 'E' stable at position 2, six digits with one decimal from 3, CR;
// in sequence mode the weighing number from position 2. Generic routine "G".
inline peripherals::TParametrizacaoPeriferico terminalDaBalanca(bool sequencia = false)
{
    peripherals::TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.PosicoesInicioEstab = 2;
    p.CaracterEstab = QStringLiteral("E");
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 6;
    p.NumeroDecimais = 1;
    p.UtilizaEstabilizacaoBalanca = 1;
    if (sequencia) {
        p.FormaEnvioPeso = 1;
        p.PosicaoInicioIndicadorPesagem = 2;
    }
    return p;
}
