#include "DecimalRounding.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace shell {

namespace {

void checkFinite(double v)
{
    if (!std::isfinite(v))
        throw NonFiniteValueError(std::isnan(v) ? "The value is not a number (NaN) and cannot be written as a decimal"
                                                : "The value is infinite and cannot be written as a decimal");
}

// The shortest decimal text that reads back as v: its digits (no point) and
// the power of ten of the first one.
void shortestDecimal(double v, bool &negative, std::string &digits, int &exponent)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (res.ec != std::errc())
        throw std::runtime_error("Decimal text of a number failed");
    const std::string text(buf, res.ptr);
    negative = text.front() == '-';
    const std::size_t ePos = text.find('e');
    digits.clear();
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (text[i] != '.')
            digits += text[i];
    exponent = std::stoi(text.substr(ePos + 1));
}

} // namespace

SignificantDigits roundedSignificantDigits(double v, int digits)
{
    checkFinite(v);
    SignificantDigits out;
    if (v == 0.0) {
        out.digits = QStringLiteral("0");
        return out;
    }
    std::string d;
    shortestDecimal(v, out.negative, d, out.exponent);
    if (digits < 1)
        digits = 1;
    if (int(d.size()) > digits) {
        // The first dropped digit decides, half away from zero.
        const bool up = d[std::size_t(digits)] >= '5';
        d.resize(std::size_t(digits));
        if (up) {
            int i = digits - 1;
            while (i >= 0 && d[std::size_t(i)] == '9')
                d[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++d[std::size_t(i)];
            } else {
                d.insert(d.begin(), '1');
                d.pop_back();
                ++out.exponent;
            }
        }
    }
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    out.digits = QString::fromLatin1(d.data(), qsizetype(d.size()));
    return out;
}

QString roundedDecimalText(double v, int decimals)
{
    checkFinite(v);
    if (decimals < 0)
        decimals = 0;

    bool negative = false;
    std::string digits;
    int exponent = 0;
    shortestDecimal(v, negative, digits, exponent);

    // digits[k] weighs 10^(exponent - k). Lay the magnitude out from its highest
    // integer digit down to 10^-(decimals + 1), padded with zeros.
    const int intDigits = exponent >= 0 ? exponent + 1 : 0;
    std::string laid; // intDigits integer digits then decimals + 1 fraction digits
    laid.reserve(std::size_t(intDigits + decimals + 1));
    for (int pos = (intDigits > 0 ? exponent : -1); pos >= -(decimals + 1); --pos) {
        const int k = exponent - pos;
        laid += (k >= 0 && k < int(digits.size())) ? digits[std::size_t(k)] : '0';
    }
    // The first dropped digit decides: 5 or more rounds the magnitude up, which is
    // half away from zero for both signs.
    const bool up = laid.back() >= '5';
    laid.pop_back();
    if (up) {
        int i = int(laid.size()) - 1;
        while (i >= 0 && laid[std::size_t(i)] == '9')
            laid[std::size_t(i--)] = '0';
        if (i >= 0)
            ++laid[std::size_t(i)];
        else
            laid.insert(laid.begin(), '1');
    }
    const std::size_t fractionStart = laid.size() - std::size_t(decimals);
    std::string integerPart = laid.substr(0, fractionStart);
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    std::string out = integerPart;
    if (decimals > 0)
        out += '.' + laid.substr(fractionStart);

    const bool zero = laid.find_first_not_of('0') == std::string::npos;
    if (negative && !zero)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

double roundedDecimal(double v, int decimals)
{
    const std::string text = roundedDecimalText(v, decimals).toStdString();
    double result = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace shell
