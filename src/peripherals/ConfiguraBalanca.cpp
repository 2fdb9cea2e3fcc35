/*
 * Guards the scale interpreter's protocol settings behind one check of the routine code, then
 * passes them on through one setter each.
 */
#include "ConfiguraBalanca.h"

namespace peripherals {

bool ConfiguraBalanca(TBalanca &balanca, const TParametrizacaoPeriferico &p)
{
    // The match is exact: a lower-case "g" returns false before any setter has run.
    if (p.TipoRotinaBalanca != QLatin1String("G"))
        return false;
    // qint16 wraps instead of clamping, so 70000 would arrive as 4464.
    balanca.setPosicaoCaracterEstabilizacao(qint16(p.PosicoesInicioEstab));
    balanca.setCaracterPesoEstavel(p.CaracterEstab);
    balanca.setPosicaoInicioPeso(qint16(p.PosicoesInicioPeso));
    balanca.setTamanhoPeso(qint16(p.TamanhoString));
    balanca.setCasasDecimaisPeso(qint16(p.NumeroDecimais));
    balanca.setUtilizaEstabilizacaoBalanca(qint16(p.UtilizaEstabilizacaoBalanca));
    balanca.setQuantidadeVerificacoesPeso(qint16(p.QuantidadeVerificacaoPeso));
    balanca.setFormaEnvioPeso(qint16(p.FormaEnvioPeso));
    balanca.setPosicaoInicioIndicadorPesagem(qint16(p.PosicaoInicioIndicadorPesagem));
    balanca.setTamanhoIndicadorPesagem(qint16(p.TamanhoIndicadorPesagem));
    return true;
}

} // namespace peripherals
