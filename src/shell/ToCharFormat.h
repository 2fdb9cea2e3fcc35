#pragma once

#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace shell {

// A format model that the suite's server would refuse; the message is the
// server's own error text.
class FormatModelError : public std::invalid_argument {
public:
    explicit FormatModelError(const QString &message)
        : std::invalid_argument(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The suite's layouts carry Oracle TO_CHAR format models. These routines give
// the server's text for them, the same whatever database engine holds the
// data, so that a label reads alike on every installation.

// TO_CHAR(v, mask, 'NLS_NUMERIC_CHARACTERS='',.''') : D prints a comma and G a
// point; "." and "," print themselves. Elements: FM (first), 9, 0, D, G, ".",
// ",", S (first or last) and MI (last). Without FM the text has one position
// per element plus one for the sign, blank-padded on the left (" 12,50" for
// 12.5 and "90D00"); a number too wide for the mask gives "#" in every position.
// Decimals are rounded by the module's one rule (roundedDecimalText): half
// away from zero on the decimal value, so 2.675 gives 2,68.
// Throws FormatModelError for other elements and NonFiniteValueError for
// infinity and NaN.
QString toCharNumber(double v, const QString &mask);

// TO_CHAR(dt, mask) of a date: DD, DDD, MM, YYYY, YYY, YY, Y, RRRR, RR, Q, HH,
// HH12, HH24, MI, SS, SSSSS, AM/PM and A.M./P.M. (letter case as written), FM
// (toggles the leading zeros of the numbers), punctuation, blanks and "quoted
// text". Element names are read without regard to case. Throws
// FormatModelError for other elements (names of months and days among them).
QString toCharDateTime(const QDateTime &dt, const QString &mask);

} // namespace shell
