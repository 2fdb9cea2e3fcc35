/*
 * Matches column texts to enum values by upper-casing them and comparing whole words, so
 * surrounding spaces make a word unknown; an empty text gives ppEspaco for parity and the caller's
 * value for flow control.
 */
#include "TParametrizacaoPeriferico.h"

namespace peripherals {

TParidadePeriferico paridadeDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == u"NENHUM")
        return ppNenhum;
    if (t == u"PAR")
        return ppPar;
    if (t == u"ÍMPAR")
        return ppImpar;
    if (t == u"MARCA")
        return ppMarca;
    return ppEspaco;
}

TControleFluxo controleFluxoDoTexto(const QString &texto, TControleFluxo atual)
{
    const QString t = texto.toUpper();
    if (t == u"NENHUM")
        return cfNenhum;
    if (t == u"HARDWARE")
        return cfHardware;
    if (t == u"SOFTWARE")
        return cfSoftware;
    return atual;
}

} // namespace peripherals
