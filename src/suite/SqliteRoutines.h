#pragma once

struct sqlite3;

namespace suite {

// Registers the suite's server routines on one SQLite connection, each with the
// name db::SqliteDialect::routineName() gives it. Package variables (current
// company, current screen, input-lot flags, pending accounting inconsistencies)
// live with the connection, as they live with the session on a server.
void registerSqliteRoutines(sqlite3 *handle);

} // namespace suite
