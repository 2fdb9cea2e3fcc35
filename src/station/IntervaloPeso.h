#pragma once

namespace station {

// Rounds a weight to the scale's interval: `intervalo` units of the last of
// `decimais` decimals. Only intervals 1 and 2, and 5 with 1 to 3 decimals,
// change the weight; any other combination (negative decimals too) returns
// it as it is.
//
// - 1: the weight rounded to `decimais` places.
// - 2: rounded, and an odd last decimal raised by one unit (away from zero):
//   123.3 with 1 decimal gives 123.4.
// - 5: rounded, kept when the last decimal is 0 or 5, otherwise rounded to one
//   decimal fewer (whole units with 1 decimal): 123.46 gives 123.5 and 123.26
//   gives 123 with 1 decimal.
//
// Decimal arithmetic on the weight's shortest decimal text, with the module's
// one rounding rule (half away from zero): the same results as the suite's
// server computes for its interval statement, without asking it.
double AplicaIntervaloPeso(int decimais, int intervalo, double peso);

// The same, always by writing the weight at `decimais` places with the
// module's rounding routine and reading the last digit. AplicaIntervaloPeso
// decides a weight that already stands at its places on its whole number of
// units instead; both give the same result.
double AplicaIntervaloPesoPorTexto(int decimais, int intervalo, double peso);

} // namespace station
