#pragma once

#include "Dialect.h"

#include <QStringList>
#include <functional>

struct sqlite3;

namespace db {

// SQLite: dates kept as ISO text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"), the
// suite's schemas as tables of one database file, sequences and server routines
// as functions registered on each connection.
//
// One file, because SQLite commits atomically only within a file: a
// transaction that writes several schemas must survive a crash whole or not at
// all, and a reader must never see half of it. The table VELKO_PEC.REGISTRO_ABATE
// is the table named "VELKO_PEC.REGISTRO_ABATE" of that file; the statements
// keep their schema-qualified names and mapStatementText turns them into those
// table names.
class SqliteDialect : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    bool foldsNames() const override { return false; }
    QString serverClock() const override;
    QString sessionUser() const override;
    QString truncDate(const QString &expr) const override;
    QString nextValue(const QString &sequence) const override;
    QString routineName(const QString &qualifiedName) const override;
    QString enableRole(const QString &, const QString &) const override { return {}; }
    // A transaction takes the write lock when it opens: one that read first and
    // wrote later could otherwise find its snapshot outdated by another
    // session's commit and fail at its first write.
    QString beginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // In WAL mode NORMAL leaves the sync to the next checkpoint or FULL
    // commit; the file stays consistent. FULL is the sessions' default.
    QString commitWithoutWaitStatement() const override { return QStringLiteral("PRAGMA synchronous = NORMAL"); }
    QString commitAndWaitStatement() const override { return QStringLiteral("PRAGMA synchronous = FULL"); }
    QVariant fromDriver(const QVariant &v, FieldType declared) const override;
    bool convertsFromDriver(FieldType declared) const override
    {
        return declared == FieldType::Unknown || declared == FieldType::Date || declared == FieldType::DateTime;
    }
    void initSession(QSqlDatabase &session) const override;

    // Every SCHEMA.NAME outside strings, quoted names and comments, where SCHEMA
    // is a registered schema, becomes the one quoted name "SCHEMA.NAME" (as
    // written; SQLite compares names without regard to case). A third part
    // (SCHEMA.TABLE.COLUMN) stays a column of that table. Cached per text.
    QString mapStatementText(const QString &text) const override;
    // The same, uncached (for whole scripts).
    static QString mapNames(const QString &text);
    // Registers the schema names that mapStatementText maps. Safe to call more than once.
    static void addSchemas(const QStringList &names);

    // How a suite file identifies itself (PRAGMA application_id) and the
    // version of its layout (PRAGMA user_version): 2 is one file for all
    // schemas, 3 adds the order of the DIF weighings; files without it are
    // refused with a message naming the file.
    static constexpr int kApplicationId = 0x56454C4B;  // "VELK"
    static constexpr int kLayoutVersion = 3;

    // Registers functions on every new SQLite session (the suite's server routines).
    using SessionHook = std::function<void(sqlite3 *handle, const QSqlDatabase &session)>;
    static void addSessionHook(SessionHook hook);

    // The file beside the main file that holds the sequences (table
    // suite_sequence). Sessions never attach it: values are taken on a
    // connection of its own, so no session's transaction holds it (a server
    // sequence is not part of the caller's transaction either).
    static QString sequenceFile(const QString &mainFile);

    // What the driver is given to open a file that must exist: a URI with
    // mode=rw, so a connection never creates it (an empty file left behind
    // would be taken for a broken suite). ":memory:" and URIs stay as given.
    struct OpenTarget {
        QString databaseName;
        QString options;
    };
    static OpenTarget existingFile(const QString &file, const QString &options);

    // The raw handle of an open SQLite session.
    static sqlite3 *handleOf(const QSqlDatabase &session);

protected:
    QChar parameterPrefix() const override { return u'?'; }
};

} // namespace db
