#include "Dialect.h"

#include "DatabaseError.h"
#include "PostgresDialect.h"
#include "SqliteDialect.h"

#include <QRegularExpression>

namespace db {

QString Dialect::routine(const QString &qualifiedName, const QString &args) const
{
    return routineName(qualifiedName) + u'(' + args + u')';
}

QString Dialect::callStatement(const QString &qualifiedName, const QString &args) const
{
    return QStringLiteral("SELECT ") + routine(qualifiedName, args);
}

ParsedSql Dialect::engineStatement(const QString &written) const
{
    ParsedSql parsed = parseSqlParameters(written, parameterPrefix());
    parsed.text = mapStatementText(parsed.text);
    return parsed;
}

QString Dialect::quoteIdentifier(const QString &name) const
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QVariant Dialect::toDriver(const Param &p) const
{
    if (p.isNull())
        return QVariant();
    switch (p.type()) {
    case ParamType::Date:
        return p.value().toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ParamType::DateTime:
        return p.value().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ParamType::Integer:
        return p.value().toLongLong();
    case ParamType::Float:
        return p.value().toDouble();
    case ParamType::Blob:
        return p.value().toByteArray();
    default:
        return p.value().toString();
    }
}

void Dialect::checkIdentifier(const QString &qualifiedName)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*){0,2}$"));
    if (!re.match(qualifiedName).hasMatch())
        throw DatabaseError(QStringLiteral("Invalid object name '%1'").arg(qualifiedName));
}

std::unique_ptr<Dialect> Dialect::forDriver(const QString &driverName)
{
    if (driverName == QLatin1String("QSQLITE"))
        return std::make_unique<SqliteDialect>();
    if (driverName == QLatin1String("QPSQL"))
        return std::make_unique<PostgresDialect>();
    throw DatabaseError(QStringLiteral("Unsupported database driver '%1'").arg(driverName));
}

} // namespace db
