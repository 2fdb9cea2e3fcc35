/*
 * Keeps ASCII digits alone, so "12,5 kg" gives "125" and digits of other scripts are dropped.
 */
#include "SomenteNumeros.h"

namespace peripherals {

QString SomenteNumeros(QStringView texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            digitos.append(c);
    return digitos;
}

} // namespace peripherals
