#pragma once

#include "SuiteDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Building and upgrading a suite database (library velko_suite_admin: suitedb,
// plant-load and the tests; the station never loads it).
namespace suite {

struct CreateOptions {
    bool demo = false;
    QDate date;            // slaughter day of the demo data; today when invalid
    QString terminalName;  // terminal whose parameters the demo fills; the local terminal name when empty
};

// Creates the schemas, tables, sequences and server routines, and with demo the
// data of one slaughter day. Throws db::DatabaseError naming the database when a
// suite database already exists there, or when another creation of one is
// under way in the same SQLite folder or PostgreSQL database.
void create(const Target &target, const CreateOptions &options);

// Brings a suite database of an earlier layout up to this version's (on
// PostgreSQL every step is safe to repeat; on SQLite the file's layout number
// says what is missing). Returns what it did, one line each; nothing when the
// suite was up to date. Throws db::DatabaseError naming what it cannot upgrade.
QStringList upgrade(const Target &target);

} // namespace suite
