/*
 * Supplies the SQL text and value conversions that differ on PostgreSQL. Names placed straight
 * into SQL pass checkIdentifier first and are lowercased, as the server folds unquoted names.
 * initSession prepares a session so that the numbers and timestamps read from it suit declaredType
 * and fromDriver.
 */
#include "PostgresDialect.h"

#include "DatabaseError.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>

namespace db {

QString PostgresDialect::serverClock() const
{
    // The server fixes this at the transaction's start, so repeated reads within one transaction
    // give the same second.
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

QString PostgresDialect::sessionUser() const
{
    // SESSION_USER stays the login name even after enableRole's SET ROLE, unlike CURRENT_USER.
    return QStringLiteral("UPPER(CAST(SESSION_USER AS VARCHAR))");
}

QString PostgresDialect::truncDate(const QString &expr) const
{
    return QStringLiteral("CAST(%1 AS DATE)").arg(expr);
}

QString PostgresDialect::nextValue(const QString &sequence) const
{
    checkIdentifier(sequence);
    return QStringLiteral("nextval('%1')").arg(sequence.toLower());
}

QString PostgresDialect::routineName(const QString &qualifiedName) const
{
    checkIdentifier(qualifiedName);
    const QStringList parts = qualifiedName.toLower().split(u'.');
    // APP.PKG.RUN becomes app.pkg_run; names with fewer parts are only lowercased.
    if (parts.size() == 3)
        return parts[0] + u'.' + parts[1] + u'_' + parts[2];
    return parts.join(u'.');
}

QString PostgresDialect::enableRole(const QString &role, const QString &) const
{
    // Membership, granted on the server, is what lets a session take the role.
    checkIdentifier(role);
    return QStringLiteral("SET ROLE %1").arg(role.toLower());
}

FieldType PostgresDialect::declaredType(const QSqlQuery &q, int column) const
{
    // Type oids of the server's catalogue.
    switch (q.record().field(column).typeID()) {
    case 16: return FieldType::Boolean;
    case 20: return FieldType::LargeInt;
    case 21: case 23: return FieldType::Integer;
    case 700: case 701: case 1700: return FieldType::Float;
    case 25: return FieldType::Memo;
    case 18: case 19: case 1042: case 1043: return FieldType::String;
    case 1082: return FieldType::Date;
    case 1114: case 1184: return FieldType::DateTime;
    case 17: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

QVariant PostgresDialect::fromDriver(const QVariant &v, FieldType) const
{
    if (v.metaType().id() == QMetaType::QDateTime && !v.isNull()) {
        // Timestamps carry no zone: keep the wall-clock value as local time.
        const QDateTime dt = v.toDateTime();
        // The date and time are relabelled, not converted: 14:30 UTC becomes 14:30 local.
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

void PostgresDialect::initSession(QSqlDatabase &session) const
{
    // NUMERIC values then arrive as doubles, matching the Float declaredType gives for 1700.
    session.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QSqlQuery q(session);
    // The session's clock is the workstation's zone, as the suite's server is.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        // SET takes no bound parameters, but set_config does; false keeps the zone beyond the
        // current transaction.
        q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
        q.addBindValue(zone);
        if (!q.exec())
            throw DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    }
}

} // namespace db
