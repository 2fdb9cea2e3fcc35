#include "IntervaloPeso.h"

#include "shell/DecimalRounding.h"

#include <QString>
#include <cmath>
#include <optional>

namespace station {

namespace {

// The decimal text with its magnitude raised by one unit of its last digit
// ("-123.3" gives "-123.4", "9.9" gives "10.0").
QString maisUmaUnidade(QString texto)
{
    qsizetype i = texto.size() - 1;
    while (i >= 0) {
        const QChar c = texto.at(i);
        if (c == u'.') {
            --i;
            continue;
        }
        if (c == u'-')
            break;
        if (c != u'9') {
            texto[i] = QChar(c.unicode() + 1);
            return texto;
        }
        texto[i] = u'0';
        --i;
    }
    // Every digit was a 9: one more digit in front, after the sign.
    texto.insert(i + 1, u'1');
    return texto;
}

double numero(const QString &texto) { return texto.toDouble(); }

bool aplica(int decimais, int intervalo)
{
    return decimais >= 0 && (intervalo == 1 || intervalo == 2 || (intervalo == 5 && decimais >= 1 && decimais <= 3));
}

// A weight that already stands at `decimais` places, as the scale sends it
// (a whole number of units over 10^decimais), is decided on that whole number
// without writing it out: the same decimal arithmetic, for a fraction of the
// cost on every text. Nothing when the weight is not exactly such a number.
std::optional<double> porUnidades(int decimais, int intervalo, double peso)
{
    static constexpr double potencias[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
    if (decimais > 6 || !(std::fabs(peso) < 1e9))
        return std::nullopt;
    const double escala = potencias[decimais];
    const long long n = std::llround(peso * escala);
    // Distinct numbers of units are far apart here: at most one of them is this double.
    if (double(n) / escala != peso)
        return std::nullopt;
    const long long unidades = n < 0 ? -n : n;
    const double sinal = n < 0 ? -1.0 : 1.0;
    if (intervalo == 2 && unidades % 2 != 0)
        return sinal * (double(unidades + 1) / escala);   // away from zero, as the remainder is added
    if (intervalo == 5 && unidades % 5 != 0) {
        const long long menos = (unidades + 5) / 10;   // one decimal fewer, half away from zero
        return menos == 0 ? 0.0 : sinal * (double(menos) / potencias[decimais - 1]);
    }
    return peso;   // already at its places: the rounding keeps it
}

} // namespace

double AplicaIntervaloPeso(int decimais, int intervalo, double peso)
{
    if (!aplica(decimais, intervalo))
        return peso;
    if (const std::optional<double> r = porUnidades(decimais, intervalo, peso))
        return *r;
    return AplicaIntervaloPesoPorTexto(decimais, intervalo, peso);
}

double AplicaIntervaloPesoPorTexto(int decimais, int intervalo, double peso)
{
    if (!aplica(decimais, intervalo))
        return peso;
    // The weight at `decimais` places is a whole number of units of its last
    // decimal; its remainder by the interval (in those units) is decided by
    // that last digit alone.
    const QString arredondado = shell::roundedDecimalText(peso, decimais);
    const int ultimo = arredondado.back().digitValue();
    switch (intervalo) {
    case 2:
        return numero(ultimo % 2 == 0 ? arredondado : maisUmaUnidade(arredondado));
    case 5:
        return numero(ultimo % 5 == 0 ? arredondado : shell::roundedDecimalText(peso, decimais - 1));
    default:
        return numero(arredondado);
    }
}

} // namespace station
