#pragma once

#include <QString>

namespace station {

// A weight as the station shows it, in the workstation's number format with
// one decimal (the module's rounding rule), the integer part padded with
// zeros to `inteiros` digits: 4 is the mask "0000.0" (123.4 shows as 0123,4
// where the decimal separator is a comma), 1 the mask "0.0".
QString FormataPeso(double peso, int inteiros = 4);

} // namespace station
