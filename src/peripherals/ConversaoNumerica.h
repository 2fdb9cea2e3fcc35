#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace peripherals {

// Decimal separator of the workstation's number format (the system locale).
QString separadorDecimalEstacao();

// Converts a number written with the given decimal separator: blanks around it
// are ignored; an optional sign, digits with at most one separator and an
// optional exponent. No thousands separators. The value does not depend on the
// process locale: the same text with the same separator always gives the same
// double. Empty, malformed or out-of-range texts give nothing.
std::optional<double> converteNumero(QStringView texto, QStringView separadorDecimal);

} // namespace peripherals
