/*
 * Gives SQLite a two-argument mod that works on decimal digits instead of binary fractions.
 * Integer pairs are computed exactly as 64-bit integers; other non-null pairs go through doubles,
 * which are split into digits and exponent, brought to a common exponent and divided as 128-bit
 * integers. When that is not possible, the binary fmod answers instead.
 */
#include "SqliteDecimalMod.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace db {

namespace {

// A finite double as the decimal it prints as (its shortest round-trip text):
// value = sign * digits * 10^exponent.
struct Decimal {
    bool negative = false;
    unsigned __int128 digits = 0;
    int exponent = 0;
};

// Parses the scientific text of v, so 123.4 is read from "1.234e+02". Infinities and NaN have no
// digits and give nothing.
std::optional<Decimal> decimalOf(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    Decimal d;
    d.negative = text.front() == '-';
    const std::size_t e = text.find('e');
    int fraction = 0;
    bool afterPoint = false;
    for (std::size_t i = d.negative ? 1 : 0; i < e; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        d.digits = d.digits * 10 + unsigned(text[i] - '0');
        if (afterPoint)
            ++fraction;
    }
    // Dropping the point moves the exponent down by the digits after it: 1.234e+02 becomes 1234
    // with exponent 2 - 3 = -1.
    d.exponent = std::atoi(text.c_str() + e + 1) - fraction;
    return d;
}

// digits * 10^n, or nothing when it does not fit.
std::optional<unsigned __int128> scaled(unsigned __int128 digits, int n)
{
    // The largest value that can be multiplied by ten without wrapping around.
    constexpr unsigned __int128 limit = ~static_cast<unsigned __int128>(0) / 10;
    for (int i = 0; i < n; ++i) {
        if (digits > limit)
            return std::nullopt;
        digits *= 10;
    }
    return digits;
}

double decimalMod(double a, double b)
{
    if (b == 0)
        return a;
    const auto da = decimalOf(a);
    const auto db = decimalOf(b);
    if (!da || !db)
        return std::fmod(a, b);
    // The smaller exponent turns both numbers into whole counts of the same unit. For 5.3 and 0.25
    // it is -2, giving 530 and 25; the remainder 5 is then read back as "5e-2", or 0.05.
    const int e = std::min(da->exponent, db->exponent);
    const auto A = scaled(da->digits, da->exponent - e);
    const auto B = scaled(db->digits, db->exponent - e);
    if (!A || !B || *B == 0)
        return std::fmod(a, b);   // beyond 38 digits: the binary remainder
    unsigned __int128 r = *A % *B;
    std::string text;
    if (r == 0)
        text = "0";
    while (r > 0) {
        // Digits come out lowest first, so each goes in at the front; the standard library has no
        // to_string for 128-bit integers.
        text.insert(text.begin(), char('0' + int(r % 10)));
        r /= 10;
    }
    // Only the sign of a is put back; the sign of b plays no part in the remainder.
    text = (da->negative ? "-" : "") + text + "e" + std::to_string(e);
    return std::strtod(text.c_str(), nullptr);
}

void modFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The numeric type also counts text that looks like a number, so '7' takes the integer path.
    const int ta = sqlite3_value_numeric_type(argv[0]);
    const int tb = sqlite3_value_numeric_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]);
        const sqlite3_int64 b = sqlite3_value_int64(argv[1]);
        // Dividing by -1 always leaves 0, and answering it here avoids the overflow of the
        // smallest 64-bit integer % -1.
        if (b == 0 || (b == -1))
            sqlite3_result_int64(ctx, b == 0 ? a : 0);
        else
            sqlite3_result_int64(ctx, a % b);
        return;
    }
    sqlite3_result_double(ctx, decimalMod(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

} // namespace

void registerDecimalMod(sqlite3 *session)
{
    sqlite3_create_function_v2(session, "mod", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, modFn, nullptr, nullptr,
                               nullptr);
}

} // namespace db
