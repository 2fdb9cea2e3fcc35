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
    FieldType declaredType(const QSqlQuery &q, int column) const override;
    QVariant fromDriver(const QVariant &v, FieldType declared) const override;
    void initSession(QSqlDatabase &session) const override;

    // Registers functions on every new SQLite session (the suite's server routines).
    using SessionHook = std::function<void(sqlite3 *handle, const QSqlDatabase &session)>;
    static void addSessionHook(SessionHook hook);

    // The raw handle of an open SQLite session.
    static sqlite3 *handleOf(const QSqlDatabase &session);
};

} // namespace db
