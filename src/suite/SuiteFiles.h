#pragma once

#include <QString>

struct sqlite3;

// The files of an SQLite suite while it is built or upgraded. Each throws
// db::DatabaseError naming the file when it fails.
namespace suite::files {

// Runs a script of statements on a connection.
void exec(sqlite3 *h, const QString &sql);

// Creates an empty file readable by its owner only; refused when it exists.
void createPrivate(const QString &path);

// Makes what was written to a file or folder survive a power cut before a rename relies on it.
void syncToDisk(const QString &path);

// Removes a file with its journal, log and shared-memory files.
void removeWithCompanions(const QString &path);

// Renames a complete file to its final name.
void putInPlace(const QString &from, const QString &to);

} // namespace suite::files
