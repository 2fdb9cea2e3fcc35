/*
 * Builds the SQL text and bound values common to both engines, and picks the dialect object for a
 * Qt driver name. Routine calls and statements are assembled here, while the engine's own names
 * and marker prefix come from virtual methods. Bound values are reduced to a few plain types,
 * dates becoming ISO text through a hand-written formatter that falls back to Qt's.
 */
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
    // Doubling the inner quotes keeps the name from ending early: a"b becomes "a""b".
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

namespace {

// Puts n as `width` digits at p.
void digits(QChar *p, int n, int width)
{
    // Fills from the right, so short numbers get leading zeros: 7 in width 2 gives 07. Digits
    // beyond the width would be dropped, hence the year limit in isoText.
    for (int i = width - 1; i >= 0; --i, n /= 10)
        p[i] = QChar(u'0' + n % 10);
}

// "yyyy-MM-dd" (and " HH:mm:ss" with a time), as QDate::toString and
// QDateTime::toString write them for the years 1 to 9999; empty otherwise,
// for them to write. The general format parser would cost more than the
// rest of binding a value.
QString isoText(const QDate &d, const QTime *t)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999 || (t && !t->isValid()))
        return {};
    // The buffer starts uninitialized, so every position must be written below: 10 for the date, 9
    // more for the blank and the time.
    QString s(t ? 19 : 10, Qt::Uninitialized);
    QChar *p = s.data();
    digits(p, d.year(), 4);
    p[4] = u'-';
    digits(p + 5, d.month(), 2);
    p[7] = u'-';
    digits(p + 8, d.day(), 2);
    if (t) {
        p[10] = u' ';
        digits(p + 11, t->hour(), 2);
        p[13] = u':';
        digits(p + 14, t->minute(), 2);
        p[16] = u':';
        digits(p + 17, t->second(), 2);
    }
    return s;
}

} // namespace

QVariant Dialect::toDriver(const QVariant &value, ParamType type) const
{
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ParamType::Date: {
        const QDate d = value.toDate();
        QString s = isoText(d, nullptr);
        return s.isEmpty() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
    }
    case ParamType::DateTime: {
        const QDateTime dt = value.toDateTime();
        const QTime t = dt.time();
        // The time has whole seconds only; milliseconds are left out.
        QString s = dt.isValid() ? isoText(dt.date(), &t) : QString();
        return s.isEmpty() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : s;
    }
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
    // Only values of kind Other need the conversion by declared type; the kinds above already hold
    // their final form.
    return toDriver(v.other(), v.type());
}

void Dialect::checkIdentifier(const QString &qualifiedName)
{
    // Accepts one to three parts joined by dots, so A.B.C passes while A.B.C.D or 1A throws.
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
    // An unknown driver throws, so callers never get a null dialect.
    throw DatabaseError(QStringLiteral("Unsupported database driver '%1'").arg(driverName));
}

} // namespace db
