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

QVariant Dialect::toDriver(const QVariant &value, ParamType type) const
{
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ParamType::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ParamType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case ParamType::Integer:
        return value.toLongLong();
    case ParamType::Float:
        return value.toDouble();
    case ParamType::Blob:
        return value.toByteArray();
    default:
        return value.toString();
    }
}

QVariant Dialect::toDriver(const BindValue &v) const
{
    switch (v.kind()) {
    case BindValue::Kind::Null: return QVariant();
    case BindValue::Kind::Integer: return QVariant(v.integer());
    case BindValue::Kind::Float: return QVariant(v.number());
    case BindValue::Kind::Text: return QVariant(v.text());
    case BindValue::Kind::Other: break;
    }
    return toDriver(v.other(), v.type());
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
