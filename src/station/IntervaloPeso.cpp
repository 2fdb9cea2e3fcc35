#include "IntervaloPeso.h"

#include "shell/DecimalRounding.h"

#include <QString>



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

} // namespace

double AplicaIntervaloPeso(int decimais, int intervalo, double peso)
{
    const bool aplica = intervalo == 1 || intervalo == 2 || (intervalo == 5 && decimais >= 1 && decimais <= 3);
    if (!aplica || decimais < 0)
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


