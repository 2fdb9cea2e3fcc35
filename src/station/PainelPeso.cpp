/*
 * Gives the weight display its colour and state word, and measures the contrast of two colours.
 * The colour and word functions switch over the same display colours, so a new one needs a branch
 * in both and its word in the full list.
 */
#include "PainelPeso.h"

#include <algorithm>
#include <cmath>

namespace station {

unsigned PainelPeso::corLiquido(ExibicaoPeso::Cor cor)
{
    switch (cor) {
    case ExibicaoPeso::Cor::Verde:
        return verde;
    case ExibicaoPeso::Cor::Amarelo:
        return amarelo;
    case ExibicaoPeso::Cor::Vermelho:
        return vermelho;
    case ExibicaoPeso::Cor::Mantem:
        break;
    }
    return figura;
}

QString PainelPeso::estado(const ExibicaoPeso &e)
{
    // Has to come before the switch: red without a weight means no reading, and the switch alone
    // would call it below the minimum.
    if (!e.temPeso && e.cor == ExibicaoPeso::Cor::Vermelho)
        return tr("SEM LEITURA");
    switch (e.cor) {
    case ExibicaoPeso::Cor::Verde:
        return tr("ESTÁVEL");
    case ExibicaoPeso::Cor::Amarelo:
        return tr("EM MOVIMENTO");
    case ExibicaoPeso::Cor::Vermelho:
        return tr("ABAIXO DO MÍNIMO");
    case ExibicaoPeso::Cor::Mantem:
        break;
    }
    return {};
}

QStringList PainelPeso::estados()
{
    return {tr("ESTÁVEL"), tr("EM MOVIMENTO"), tr("ABAIXO DO MÍNIMO"), tr("SEM LEITURA")};
}

double PainelPeso::luminancia(unsigned rgb)
{
    const auto canal = [](unsigned v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal((rgb >> 16) & 0xFF) + 0.7152 * canal((rgb >> 8) & 0xFF) + 0.0722 * canal(rgb & 0xFF);
}

double PainelPeso::contraste(unsigned a, unsigned b)
{
    const double la = luminancia(a), lb = luminancia(b);
    // Larger over smaller makes argument order irrelevant: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace station
