/*
 * Turns numbers and dataset values into the text a grid cell shows. formatValue chooses first by
 * the value's own metatype and then by the field's type, handing masked numbers to formatNumber;
 * whatever matches neither ends as QVariant's plain text. formatNumber splits the mask into
 * prefix, digit pattern and suffix, lets QLocale round and group, and trims the optional decimals
 * afterwards.
 */
#include "DisplayFormat.h"
#include "shell/FormatoData.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace shell {

namespace {

bool isMaskChar(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

} // namespace

QString formatNumber(double value, const QString &mask, const QLocale &locale)
{
    // Only the first section of a "positive;negative;zero" mask is used.
    const QString section = mask.section(u';', 0, 0);
    // For "Total:,0" the scan stops at the comma, giving prefix "Total:", digits ",0" and an empty
    // suffix.
    qsizetype start = 0;
    while (start < section.size() && !isMaskChar(section.at(start)))
        ++start;
    qsizetype end = start;
    while (end < section.size() && isMaskChar(section.at(end)))
        ++end;
    const QString prefix = section.left(start);
    const QString digits = section.mid(start, end - start);
    const QString suffix = section.mid(end);

    const qsizetype point = digits.indexOf(u'.');
    const QString integerPart = point < 0 ? digits : digits.left(point);
    const QString decimalPart = point < 0 ? QString() : digits.mid(point + 1);
    const bool grouped = integerPart.contains(u',');
    const int maxDecimals = int(decimalPart.count(u'0') + decimalPart.count(u'#'));
    const int minDecimals = int(decimalPart.count(u'0'));

    QLocale loc = locale;
    QLocale::NumberOptions opts = loc.numberOptions();
    // Overrides the locale's own grouping option both ways, so that only a comma in the integer
    // part decides.
    if (grouped)
        opts &= ~QLocale::NumberOptions(QLocale::OmitGroupSeparator);
    else
        opts |= QLocale::OmitGroupSeparator;
    loc.setNumberOptions(opts);

    QString text = loc.toString(value, 'f', maxDecimals);
    // The text was rounded to the most decimals allowed; trailing zeros now go until the count of
    // '0' is reached. Mask "0.0##" has a maximum of 3 and a minimum of 1, so 1.5 becomes 1.500 and
    // is cut back to 1.5.
    if (maxDecimals > minDecimals) {
        const QString decimalPoint = loc.decimalPoint();
        qsizetype pointAt = text.lastIndexOf(decimalPoint);
        if (pointAt >= 0) {
            qsizetype keep = text.size();
            const qsizetype minEnd = pointAt + decimalPoint.size() + minDecimals;
            while (keep > minEnd && text.at(keep - 1) == loc.zeroDigit().at(0))
                --keep;
            if (keep == pointAt + decimalPoint.size())
                keep = pointAt;  // no decimals left: no point either
            text.truncate(keep);
        }
    }
    // A value that rounds to zero is shown without a sign.
    if (text.startsWith(loc.negativeSign()) && std::fabs(value) < 0.5 * std::pow(10.0, -maxDecimals))
        text.remove(0, loc.negativeSign().size());
    return prefix + text + suffix;
}

QString formatValue(const QVariant &value, db::FieldType type, const QString &mask, const QLocale &locale)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(shell::kFormatoDataCurta);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight counts as having no time, so a date-time at exactly 00:00:00 shows its date
        // alone.
        if (dt.time() == QTime(0, 0))
            return dt.toString(shell::kFormatoDataCurta);
        return dt.toString(shell::kFormatoDataCurta + QStringLiteral(" HH:mm:ss"));
    }
    default:
        break;
    }
    const bool numeric = db::isWholeNumber(type) || type == db::FieldType::Float;
    if (numeric) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // A value that does not convert to a number falls through to its plain text.
        if (ok) {
            if (!mask.isEmpty())
                return formatNumber(d, mask, locale);
            QLocale loc = locale;
            loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
            if (db::isWholeNumber(type))
                return loc.toString(qlonglong(std::llround(d)));
            return loc.toString(d, 'f', QLocale::FloatingPointShortest);
        }
    }
    return value.toString();
}

} // namespace shell
