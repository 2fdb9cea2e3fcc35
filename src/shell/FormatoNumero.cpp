/*
 * Writes numbers as text, either in a general form or through a digit mask. For finite values both
 * paths first get rounded decimal digits from DecimalRounding and then work only on characters, so
 * no further binary arithmetic touches the result. FormatFloat() finds the mask's placeholders,
 * then counts the digits they ask for, and last puts the number between the mask's literal texts.
 */
#include "FormatoNumero.h"

#include "DecimalRounding.h"

#include <cmath>
#include <cstdlib>

namespace shell {

namespace {

bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

} // namespace

QString FloatToStr(double value, const QLocale &locale)
{
    // roundedSignificantDigits() throws for infinity and NaN, so Qt writes them instead.
    if (!std::isfinite(value))
        return QString::number(value, 'g', 15);
    const SignificantDigits d = roundedSignificantDigits(value, 15);
    const int n = int(d.digits.size());
    QString text;
    if (d.exponent < -4 || d.exponent >= 15) {
        // 1.5E20, 1E-05
        text = d.digits.left(1);
        if (n > 1)
            text += u'.' + d.digits.mid(1);
        text += u'E';
        if (d.exponent < 0)
            text += u'-';
        text += QString::number(std::abs(d.exponent)).rightJustified(d.exponent < 0 ? 2 : 1, u'0');
    } else if (d.exponent < 0) {
        // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digits.
        text = QStringLiteral("0.") + QString(-d.exponent - 1, u'0') + d.digits;
    } else if (n > d.exponent + 1) {
        text = d.digits.left(d.exponent + 1) + u'.' + d.digits.mid(d.exponent + 1);
    } else {
        // 1200 has digits "12" and exponent 3, so 3 + 1 - 2 = 2 zeros are put back.
        text = d.digits + QString(d.exponent + 1 - n, u'0');
    }
    if (d.negative)
        text.prepend(u'-');
    return text.replace(u'.', locale.decimalPoint());
}

QString FormatFloat(const QString &mask, double value, const QLocale &locale)
{
    // Only the first section of a "positive;negative;zero" mask is used.
    const QString section = mask.section(u';', 0, 0);
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype point = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (isDigitPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        } else if (c == u'.' && point < 0) {
            point = i;
        }
    }
    if (first < 0)
        return section;  // no digit placeholder: the text alone

    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouped = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = section.at(i);
        const bool decimal = point >= 0 && i > point;
        if (c == u',' && !decimal)
            grouped = true;
        if (!isDigitPlaceholder(c))
            continue;
        if (decimal) {
            ++maxDecimals;
            // A '0' also makes the '#' places before it compulsory: "0.#0" shows two decimals even
            // for a whole number.
            if (c == u'0')
                minDecimals = maxDecimals;
        } else if (c == u'0' || minInteger > 0) {
            // Once a '0' has been seen, a later '#' counts as well, so "0#" shows at least two
            // digits.
            ++minInteger;
        }
    }

    QString digits = roundedDecimalText(value, maxDecimals);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    QString integerPart = digits.section(u'.', 0, 0);
    QString decimalPart = digits.section(u'.', 1, 1);
    while (decimalPart.size() > minDecimals && decimalPart.endsWith(u'0'))
        decimalPart.chop(1);
    if (integerPart == QLatin1String("0") && minInteger == 0)
        integerPart.clear();
    while (integerPart.size() < minInteger)
        integerPart.prepend(u'0');
    if (grouped) {
        // 1234567 gets a separator at 4 and then at 1; the test at > 0 keeps one from landing
        // before the first digit.
        for (qsizetype at = integerPart.size() - 3; at > 0; at -= 3)
            integerPart.insert(at, locale.groupSeparator());
    }
    QString number = integerPart;
    if (!decimalPart.isEmpty())
        number += locale.decimalPoint() + decimalPart;
    if (negative)
        number.prepend(locale.negativeSign());

    // Literal text before and after the digits stays; text between them
    // (other than the point and separators) is dropped.
    const qsizetype start = point >= 0 && point < first ? point : first;
    // The point belongs to the replaced span even when it stands outside the placeholders, as in
    // ".00" or "0.", so the mask's own '.' is not copied as literal text.
    const qsizetype end = point > last ? point + 1 : last + 1;
    return section.left(start) + number + section.mid(end);
}

} // namespace shell
