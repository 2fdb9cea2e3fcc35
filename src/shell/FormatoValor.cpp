/*
 * Picks the text form of a QVariant by the type it holds, with fixed patterns for dates and
 * FloatToStr() for floating-point values, the one case where the locale matters.
 */
#include "FormatoValor.h"

#include "FormatoData.h"
#include "FormatoNumero.h"

#include <QDateTime>

namespace shell {

QString ValorComoTexto(const QVariant &valor, const QLocale &locale)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    switch (valor.metaType().id()) {
    case QMetaType::QDate:
        return valor.toDate().toString(kFormatoDataCurta);
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        // Only exact midnight drops the time: one millisecond later the text ends in 00:00:00.
        return dt.time() == QTime(0, 0) ? dt.date().toString(kFormatoDataCurta) : dt.toString(kFormatoDataHora);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(valor.toDouble(), locale);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QString::number(valor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        // Read as unsigned, so values above the signed 64-bit maximum keep their digits.
        return QString::number(valor.toULongLong());
    default:
        return valor.toString();
    }
}

} // namespace shell
