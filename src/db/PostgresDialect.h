#pragma once

#include "Dialect.h"

namespace db {

// PostgreSQL: schemas and sequences are native; a package routine
// SCHEMA.PACKAGE.ROUTINE is the function SCHEMA.PACKAGE_ROUTINE.
class PostgresDialect : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    bool foldsNames() const override { return true; }
    QString serverClock() const override;
    QString sessionUser() const override;
    QString truncDate(const QString &expr) const override;
    QString nextValue(const QString &sequence) const override;
    QString routineName(const QString &qualifiedName) const override;
    QString enableRole(const QString &role, const QString &password) const override;
    QString lockRowsClause() const override { return QStringLiteral(" FOR UPDATE"); }
    QString commitWithoutWaitStatement() const override { return QStringLiteral("SET synchronous_commit = off"); }
    QString commitAndWaitStatement() const override { return QStringLiteral("RESET synchronous_commit"); }
    QVariant fromDriver(const QVariant &v, FieldType declared) const override;
    // The engine session reads timestamps as local wall-clock values already
    // (what fromDriver makes of them), so no value needs it.
    bool convertsFromDriver(FieldType) const override { return false; }
    void initSession(QSqlDatabase &session) const override;

protected:
    QChar parameterPrefix() const override { return u'$'; }
};

} // namespace db
