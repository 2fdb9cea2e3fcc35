/*
 * Builds the SQL that creates a suite on SQLite or PostgreSQL. schemaScript writes the engine's
 * own opening statements, reads the portable schema resource, splits it into statements and sends
 * each through translate, which rewrites what differs between the engines. The routines come
 * ready-made from one resource per engine. A resource that cannot be opened, or a definition that
 * does not fit the pattern it is matched against, throws db::DatabaseError.
 */
#include "SchemaScript.h"

#include "db/DatabaseError.h"

#include <QFile>
#include <QRegularExpression>

namespace suite {

namespace {

QString resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DatabaseError(QStringLiteral("Missing built-in script %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Statements of a script: each ends with ";" at the end of a line.
QStringList splitStatements(const QString &text)
{
    QStringList out;
    QString current;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Blank and comment lines are dropped only between statements; inside one they stay.
        if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))))
            continue;
        current += line + u'\n';
        // Only a semicolon at the end of the trimmed line closes a statement; one followed by a
        // comment on the same line does not.
        if (trimmed.endsWith(u';')) {
            out << current;
            current.clear();
        }
    }
    // A last statement without a semicolon is still returned.
    if (!current.trimmed().isEmpty())
        out << current;
    return out;
}

// Types not listed pass through unchanged, so a new portable type needs a branch here and a place
// in translateTable's column pattern.
QString mapType(const QString &type, db::Engine engine)
{
    const bool pg = engine == db::Engine::PostgreSQL;
    if (type == QLatin1String("NUMBER"))
        return pg ? QStringLiteral("NUMERIC") : QStringLiteral("INTEGER");
    if (type == QLatin1String("DECIMAL"))
        return pg ? QStringLiteral("NUMERIC") : QStringLiteral("REAL");
    if (type == QLatin1String("CLOB"))
        return QStringLiteral("TEXT");
    if (type == QLatin1String("TIMESTAMP"))
        return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TIMESTAMP");
    return type;  // VARCHAR(n), DATE
}

// Rewrites the type on lines made of an indent, a name and a known type, and leaves other lines as
// they are. For SQLite, "  PESO DECIMAL NOT NULL," is split around DECIMAL and comes out as "
// PESO REAL NOT NULL,".
QString translateTable(const QString &stmt, db::Engine engine)
{
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE TABLE (\\w+)\\.(\\w+)"));
    static const QRegularExpression column(
        QStringLiteral("^(\\s+\\w+\\s+)(NUMBER|DECIMAL|CLOB|DATE|TIMESTAMP|VARCHAR\\(\\d+\\))(.*)$"));
    if (!head.match(stmt).hasMatch())
        throw db::DatabaseError(QStringLiteral("Unreadable table definition: %1").arg(stmt.left(80)));
    QStringList out;
    const QStringList lines = stmt.split(u'\n');
    for (const QString &line : lines) {
        const QRegularExpressionMatch c = column.match(line);
        out << (c.hasMatch() ? c.captured(1) + mapType(c.captured(2), engine) + c.captured(3) : line);
    }
    return out.join(u'\n');
}

QString translate(const QString &stmt, db::Engine engine)
{
    const QString s = stmt.trimmed();
    const bool sqlite = engine == db::Engine::SQLite;
    if (s.startsWith(QLatin1String("CREATE TABLE ")))
        return translateTable(stmt, engine);
    if (s.startsWith(QLatin1String("CREATE SEQUENCE "))) {
        static const QRegularExpression re(QStringLiteral("^CREATE SEQUENCE (\\w+\\.\\w+)\\s*;$"));
        const QRegularExpressionMatch m = re.match(s);
        if (!m.hasMatch())
            throw db::DatabaseError(QStringLiteral("Unreadable sequence definition: %1").arg(s));
        if (!sqlite)
            return s;
        // A sequence becomes a counter row starting at 0. The upper-case name matters:
        // setSequenceStatement looks the row up by the same spelling.
        return QStringLiteral("INSERT INTO seq.suite_sequence (name, last_value, increment_by) VALUES ('%1', 0, 1);")
            .arg(m.captured(1).toUpper());
    }
    if (s.startsWith(QLatin1String("CREATE INDEX ")) && sqlite) {
        // The dot must match line breaks too, so that a column list over several lines lands whole
        // in the last group. "CREATE INDEX IX ON VELKO.T (C);" becomes "CREATE INDEX VELKO.IX ON
        // VELKO.T (C);".
        static const QRegularExpression re(QStringLiteral("^CREATE INDEX (\\w+) ON (\\w+)\\.(\\w+)(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = re.match(s);
        if (!m.hasMatch())
            throw db::DatabaseError(QStringLiteral("Unreadable index definition: %1").arg(s));
        // An index is named in its table's schema, as on a server.
        return QStringLiteral("CREATE INDEX %1.%2 ON %1.%3%4").arg(m.captured(2), m.captured(1), m.captured(3), m.captured(4));
    }
    return s;
}

} // namespace

QString schemaScript(db::Engine engine)
{
    // The opening statements come first because the translated ones need them: the schemas on
    // PostgreSQL, and on SQLite the table that receives the sequence rows.
    QStringList out;
    if (engine == db::Engine::SQLite) {
        out << QStringLiteral("CREATE TABLE main.DUAL (DUMMY VARCHAR(1));")
            << QStringLiteral("INSERT INTO main.DUAL (DUMMY) VALUES ('X');")
            << QStringLiteral("CREATE TABLE seq.suite_sequence (name TEXT PRIMARY KEY, last_value INTEGER NOT NULL, "
                              "increment_by INTEGER NOT NULL DEFAULT 1);");
    } else {
        for (const QString &schema : schemaNames())
            out << QStringLiteral("CREATE SCHEMA %1;").arg(schema.toLower());
        out << QStringLiteral("CREATE TABLE public.dual (dummy VARCHAR(1));")
            << QStringLiteral("INSERT INTO public.dual (dummy) VALUES ('X');");
    }
    for (const QString &stmt : splitStatements(resourceText(QStringLiteral(":/suite/sql/schema.sql"))))
        out << translate(stmt, engine);
    return out.join(u'\n') + u'\n';
}

QString columnType(const QString &type, db::Engine engine)
{
    return mapType(type, engine);
}

QString routinesScript(db::Engine engine)
{
    return resourceText(engine == db::Engine::PostgreSQL ? QStringLiteral(":/suite/sql/routines_postgres.sql")
                                                         : QStringLiteral(":/suite/sql/triggers_sqlite.sql"));
}

QString setSequenceStatement(db::Engine engine, const QString &sequence, qint64 lastValue)
{
    if (engine == db::Engine::SQLite)
        return QStringLiteral("UPDATE seq.suite_sequence SET last_value = %1 WHERE name = '%2';")
            .arg(lastValue)
            .arg(sequence.toUpper());
    // setval refuses values below a default sequence's minimum of 1, so 0 is sent as 1 with false,
    // meaning not yet used, and the next value is 1. A lastValue of 205 is sent with true, and the
    // next value is 206.
    return QStringLiteral("SELECT setval('%1', %2, %3);")
        .arg(sequence.toLower())
        .arg(qMax<qint64>(lastValue, 1))
        .arg(lastValue >= 1 ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace suite
