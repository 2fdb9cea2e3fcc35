#pragma once

struct sqlite3;

namespace db {

// Registers MOD(a, b) on an SQLite session as the suite's server computes it:
// on the numbers' decimal values (MOD(123.4, 0.2) is 0, not the binary
// remainder 0.19999...), with the sign of a, and MOD(a, 0) = a. Integers stay
// integers; a null argument gives null.
void registerDecimalMod(sqlite3 *session);

} // namespace db
