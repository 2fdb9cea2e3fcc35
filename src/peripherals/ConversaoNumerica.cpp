/*
 * Checks a number's text character by character while building a normalised copy, which from_chars
 * then converts. With "," as separator, "-12,5" becomes "-12.5", whereas "1.234,56" stops at the
 * point and gives nothing.
 */
#include "ConversaoNumerica.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

namespace peripherals {

QString separadorDecimalEstacao()
{
    return QLocale::system().decimalPoint();
}

std::optional<double> converteNumero(QStringView texto, QStringView separadorDecimal)
{
    qsizetype i = 0;
    qsizetype fim = texto.size();
    // Only the plain space is skipped; a tab stays in the text and makes it malformed.
    while (i < fim && texto[i] == u' ')
        ++i;
    while (fim > i && texto[fim - 1] == u' ')
        --fim;

    // Rewritten in the C form (point, ASCII digits) so that from_chars, which
    // ignores the locale, does the rounding.
    std::string normal;
    normal.reserve(size_t(fim - i) + 1);
    if (i < fim && (texto[i] == u'+' || texto[i] == u'-')) {
        // A plus is dropped because from_chars rejects it in front of a number, though it accepts
        // one in the exponent.
        if (texto[i] == u'-')
            normal.push_back('-');
        ++i;
    }
    // Limited to ASCII digits, which keeps the casts to char below lossless.
    auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    int digitosMantissa = 0;
    while (i < fim && digito(texto[i])) {
        normal.push_back(char(texto[i].unicode()));
        ++digitosMantissa;
        ++i;
    }
    if (!separadorDecimal.isEmpty() && i < fim && texto.sliced(i).startsWith(separadorDecimal)) {
        normal.push_back('.');
        i += separadorDecimal.size();
        while (i < fim && digito(texto[i])) {
            normal.push_back(char(texto[i].unicode()));
            ++digitosMantissa;
            ++i;
        }
    }
    // Digits on both sides of the separator count together, so ",5" and "5," pass but a lone ","
    // or "-" does not.
    if (digitosMantissa == 0)
        return std::nullopt;
    if (i < fim && (texto[i] == u'e' || texto[i] == u'E')) {
        normal.push_back('e');
        ++i;
        if (i < fim && (texto[i] == u'+' || texto[i] == u'-')) {
            normal.push_back(char(texto[i].unicode()));
            ++i;
        }
        int digitosExpoente = 0;
        while (i < fim && digito(texto[i])) {
            normal.push_back(char(texto[i].unicode()));
            ++digitosExpoente;
            ++i;
        }
        if (digitosExpoente == 0)
            return std::nullopt;
    }
    if (i != fim)
        return std::nullopt;

    double valor = 0.0;
    const auto [resto, erro] = std::from_chars(normal.data(), normal.data() + normal.size(), valor);
    // A well-formed text can still fail here: "1e999" exceeds the range of double.
    if (erro != std::errc() || resto != normal.data() + normal.size() || !std::isfinite(valor))
        return std::nullopt;
    return valor;
}

} // namespace peripherals
