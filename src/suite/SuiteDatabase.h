#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

namespace suite {

// Where a suite database lives: an SQLite folder (one file per schema) or a
// PostgreSQL database given by a libpq connection string.
struct Target {
    db::Engine engine = db::Engine::SQLite;
    QString sqliteDir;
    QString pgConnInfo;  // "host=127.0.0.1 port=5432 dbname=velko user=postgres"
};

struct CreateOptions {
    bool demo = false;
    QDate date;            // slaughter day of the demo data; today when invalid
    QString terminalName;  // terminal whose parameters the demo fills; the local terminal name when empty
};

// Creates the schemas, tables, sequences and server routines, and with demo the
// data of one slaughter day. Throws db::DatabaseError naming the database when a
// suite database already exists there.
void create(const Target &target, const CreateOptions &options);

// Brings a suite database of an earlier layout up to this version's (on
// PostgreSQL every step is safe to repeat; on SQLite the file's layout number
// says what is missing). Returns what it did, one line each; nothing when the
// suite was up to date. Throws db::DatabaseError naming what it cannot upgrade.
QStringList upgrade(const Target &target);

// Whether a suite database exists at the target.
bool exists(const Target &target);

// Settings that open a db::Database on the target.
db::ConnectionSettings connectionSettings(const Target &target);

// Registers the server routines on every SQLite session opened from now on
// (PostgreSQL keeps them in the database). Safe to call more than once.
void installRoutines();

} // namespace suite
