#include "PostgresDialect.h"

#include "DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace db {

QString PostgresDialect::serverClock() const
{
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

QString PostgresDialect::sessionUser() const
{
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

QVariant PostgresDialect::fromDriver(const QVariant &v, FieldType) const
{
    if (v.metaType().id() == QMetaType::QDateTime && !v.isNull()) {
        // Timestamps carry no zone: keep the wall-clock value as local time.
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    return v;
}

void PostgresDialect::initSession(QSqlDatabase &session) const
{
    session.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    QSqlQuery q(session);
    // The session's clock is the workstation's zone, as the suite's server is.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        q.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
        q.addBindValue(zone);
        if (!q.exec())
            throw DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    }
}

} // namespace db
