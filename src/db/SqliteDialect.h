#pragma once

#include "Dialect.h"

#include <functional>

struct sqlite3;

namespace db {

// SQLite: dates kept as ISO text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"), schemas as
// attached database files, sequences and server routines as functions
// registered on each connection.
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
    QVariant fromDriver(const QVariant &v, FieldType declared) const override;
    void initSession(QSqlDatabase &session) const override;

    // Registers functions on every new SQLite session (the suite's server routines).
    using SessionHook = std::function<void(sqlite3 *handle, const QSqlDatabase &session)>;
    static void addSessionHook(SessionHook hook);

    // The file beside the main file that holds the sequences (table
    // suite_sequence). Sessions never attach it: values are taken on a
    // connection of its own, so no session's transaction holds it.
    static QString sequenceFile(const QString &mainFile);

    // The raw handle of an open SQLite session.
    static sqlite3 *handleOf(const QSqlDatabase &session);

protected:
    QChar parameterPrefix() const override { return u'?'; }
};

} // namespace db
