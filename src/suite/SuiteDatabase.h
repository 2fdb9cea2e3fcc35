#pragma once

#include "db/Database.h"

#include <QString>

namespace suite {

// Where a suite database lives: an SQLite folder (one file per schema) or a
// PostgreSQL database given by a libpq connection string.
struct Target {
    db::Engine engine = db::Engine::SQLite;
    QString sqliteDir;
    QString pgConnInfo;  // "host=127.0.0.1 port=5432 dbname=velko user=postgres"
};

// What a program that opens a suite needs (library velko_suite). Creating and
// upgrading one is SuiteBuilder.h (library velko_suite_admin), kept out of the
// station's process.

// Whether a suite database exists at the target. Looks only: creates nothing.
bool exists(const Target &target);

// The main file of an SQLite suite folder (suite.db; its sequences file is
// db::SqliteDialect::sequenceFile of it).
QString sqliteMainFile(const QString &dir);

// Settings that open a db::Database on the target. Opening an SQLite folder
// never creates a file in it: a folder without its suite database is refused.
db::ConnectionSettings connectionSettings(const Target &target);

// Registers the server routines on every SQLite session opened from now on
// (PostgreSQL keeps them in the database). Safe to call more than once.
void installRoutines();

} // namespace suite
