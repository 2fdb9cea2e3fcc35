#pragma once

#include <QString>
#include <stdexcept>

namespace shell {

// A value that has no decimal text (infinity, NaN). Its message names the value.
class NonFiniteValueError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// The module's one rounding rule wherever a number becomes text or is rounded
// to an interval: the value is taken as the shortest decimal text that reads
// back as the same double (2.675, not 2.67499999...), and that text is rounded
// half away from zero. So 2.675 gives 2.68 and -2.675 gives -2.68, as an
// operator reading the number expects.

// `v` rounded to `decimals` places (0 or more) as text: digits, a point and
// exactly `decimals` decimals (no point when 0), no thousands separator, a
// leading "-" only when the rounded value is not zero. Throws
// NonFiniteValueError for infinity and NaN.
QString roundedDecimalText(double v, int decimals);

// The same rounding as a number: the double nearest to roundedDecimalText().
double roundedDecimal(double v, int decimals);

// `v` rounded by the same rule to `digits` significant digits (1 or more):
// the digits without leading or trailing zeros, and the power of ten of the
// first one. 29277.00900931385 to 15 digits is "292770090093139" at 4; zero
// is "0" at 0. Throws NonFiniteValueError for infinity and NaN.
struct SignificantDigits {
    bool negative = false;
    QString digits;
    int exponent = 0;
};
SignificantDigits roundedSignificantDigits(double v, int digits);

} // namespace shell
