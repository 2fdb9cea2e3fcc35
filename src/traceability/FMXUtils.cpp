#include "FMXUtils.h"

#include "TraceabilityError.h"

namespace traceability {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// There is no overflow check: callers pass two or four digits, so the largest value is FFFF,
// 65535, which fits one UTF-16 unit.
int hexValue(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            throw TraceabilityError(QStringLiteral("'%1' is not a valid integer value").arg(digits.toString()));
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QString TFMXUtils::StringToHex(const QString &S)
{
    QString out;
    for (const QChar c : S)
        out += QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    return out;
}

QString TFMXUtils::HexToString(const QString &H)
{
    QString out;
    // Stopping at i + 1 leaves out a final odd digit. "414243" decodes to "ABC" and is returned as
    // "BC".
    for (qsizetype i = 0; i + 1 < H.size(); i += 2)
        out += QChar(char16_t(hexValue(QStringView(H).mid(i, 2))));
    return out.mid(1, 100);
}

namespace {

// One pass over the text. The whole four-digit code is decoded, so characters
// above U+00FF (and surrogate pairs, escaped as two units) come back intact.
QString replaceEscapesOnce(const QString &H)
{
    QString out;
    out.reserve(H.size());
    qsizetype i = 0;
    while (i < H.size()) {
        if (H.at(i) == u'\\' && i + 1 < H.size() && H.at(i + 1) == u'u') {
            const QStringView digits = QStringView(H).mid(i + 2, 4);
            // mid() returns fewer than four characters near the end of the text, so a cut-off
            // escape throws here.
            if (digits.size() < 4)
                throw TraceabilityError(QStringLiteral("'%1' is not a valid integer value").arg(digits.toString()));
            out += QChar(char16_t(hexValue(digits)));
            i += 6;
        } else {
            out += H.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace

QString TFMXUtils::ReplaceHexToString(const QString &H)
{
    // An escape can produce another one ("\u005C" + "u0041"): repeat until none is left.
    QString out = replaceEscapesOnce(H);
    // This ends because each decoded escape shortens the text by five characters, and an escape
    // that cannot be decoded throws.
    while (out.contains(QLatin1String("\\u")))
        out = replaceEscapesOnce(out);
    return out;
}

QString TFMXUtils::ReplaceCommaText(const QString &ALista)
{
    QString out = ALista;
    out.remove(u'"');
    return out;
}

// Form D splits an accented letter into its base letter and a combining mark, and the mark is then
// skipped: "São" becomes "Sao". A letter that does not decompose, such as "ø", becomes "?", and a
// surrogate pair becomes two.
QString TFMXUtils::RemoveAcento(const QString &AInputString)
{
    const QString decomposed = AInputString.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c.unicode() < 128 ? c : QChar(u'?');
    }
    return out;
}

} // namespace traceability
