/*
 * Splits the rounded decimal text at its point, pads the integer part and rejoins both with the
 * locale's separator.
 */
#include "FormatoPeso.h"

#include "shell/DecimalRounding.h"

#include <QLocale>

namespace station {

QString FormataPeso(double peso, int inteiros)
{
    QString texto = shell::roundedDecimalText(peso, 1);
    const bool negativo = texto.startsWith(u'-');
    // The sign comes off before padding, so -5.2 with four integer digits starts -0005 and not
    // 00-5.
    if (negativo)
        texto.remove(0, 1);
    const qsizetype ponto = texto.indexOf(u'.');
    QString parteInteira = texto.left(ponto);
    if (parteInteira.size() < inteiros)
        parteInteira.prepend(QString(inteiros - parteInteira.size(), u'0'));
    return (negativo ? QStringLiteral("-") : QString()) + parteInteira + QLocale().decimalPoint() + texto.mid(ponto + 1);
}

} // namespace station
