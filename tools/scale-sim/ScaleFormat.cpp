#include "ScaleFormat.h"

#include <cmath>

QByteArray ScaleFormat::text(double weight, bool stable, int sequence) const
{
    QByteArray t;
    if (startChar > 0)
        t.append(char(startChar));
    if (sequenceMode) {
        t.append(QByteArray::number(sequence).rightJustified(sequenceDigits, '0', true));
        t.append(' ');
    } else {
        t.append(stable ? stableChar : unstableChar);
    }

    const bool negative = weight < 0;
    const int digits = negative ? weightLength - 1 : weightLength;
    const double scaled = std::round(std::fabs(weight) * std::pow(10.0, decimals));
    const double maxValue = std::pow(10.0, std::max(digits, 0)) - 1;
    const qlonglong units = qlonglong(std::min(scaled, maxValue));
    QByteArray field = QByteArray::number(units).rightJustified(std::max(digits, 0), '0', true);
    if (negative)
        field.prepend('-');
    t.append(field);
    if (endChar > 0)
        t.append(char(endChar));
    return t;
}
