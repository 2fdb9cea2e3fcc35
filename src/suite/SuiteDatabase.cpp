#include "SuiteDatabase.h"

#include "PgConnection.h"
#include "SchemaNames.h"
#include "SqliteRoutines.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>

namespace suite {

namespace {

const QString kMainFile = QStringLiteral("suite.db");

// libpq connection string: key=value pairs (values may be single-quoted with
// backslash escapes) or a postgresql:// URI.
QMap<QString, QString> parseConnInfo(const QString &conninfo)
{
    QMap<QString, QString> out;
    const QString s = conninfo.trimmed();
    if (s.startsWith(QLatin1String("postgres://")) || s.startsWith(QLatin1String("postgresql://"))) {
        const QUrl url(s);
        if (!url.host().isEmpty())
            out[QStringLiteral("host")] = url.host();
        if (url.port() > 0)
            out[QStringLiteral("port")] = QString::number(url.port());
        if (!url.userName().isEmpty())
            out[QStringLiteral("user")] = url.userName();
        if (!url.password().isEmpty())
            out[QStringLiteral("password")] = url.password();
        const QString path = url.path().mid(1);
        if (!path.isEmpty())
            out[QStringLiteral("dbname")] = path;
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto &[k, v] : items)
            out[k] = v;
        return out;
    }
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = s.indexOf(u'=', i);
        if (eq < 0)
            throw db::DatabaseError(QStringLiteral("Invalid connection string near \"%1\"").arg(s.mid(i)));
        const QString key = s.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && s.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && s.at(i) == u'\'') {
            ++i;
            while (i < n && s.at(i) != u'\'') {
                if (s.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += s.at(i++);
            }
            if (i >= n)
                throw db::DatabaseError(QStringLiteral("Unterminated quoted value in connection string"));
            ++i;
        } else {
            while (i < n && !s.at(i).isSpace()) {
                if (s.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += s.at(i++);
            }
        }
        out[key] = value;
    }
    return out;
}

} // namespace

QString sqliteMainFile(const QString &dir)
{
    return QDir(dir).absoluteFilePath(kMainFile);
}

bool exists(const Target &target)
{
    if (target.engine == db::Engine::SQLite)
        return QFileInfo::exists(sqliteMainFile(target.sqliteDir));
    PgConnection c(connectionSettings(target));
    if (!c.ok()) {
        if (missingDatabase(c.error()))
            return false;
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    }
    return pgSuiteExists(c);
}

db::ConnectionSettings connectionSettings(const Target &target)
{
    db::ConnectionSettings s;
    if (target.engine == db::Engine::SQLite) {
        s.driver = QStringLiteral("QSQLITE");
        s.databaseName = sqliteMainFile(target.sqliteDir);
        return s;
    }
    s.driver = QStringLiteral("QPSQL");
    QMap<QString, QString> kv = parseConnInfo(target.pgConnInfo);
    s.host = kv.take(QStringLiteral("host"));
    s.databaseName = kv.take(QStringLiteral("dbname"));
    s.user = kv.take(QStringLiteral("user"));
    s.password = kv.take(QStringLiteral("password"));
    QString port = kv.take(QStringLiteral("port"));
    if (port.contains(u',')) {
        // One port per server of a list (a primary and its standby): libpq
        // takes the list as it is.
        kv.insert(QStringLiteral("port"), port);
        port.clear();
    }
    if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok)
            throw db::DatabaseError(QStringLiteral("Invalid port \"%1\" in the connection string").arg(port));
    }
    // A server that vanishes (the network gone, a host powered off) answers
    // nothing: without limits a connection attempt or a statement would wait
    // for the system's TCP timeouts, many minutes with the station frozen.
    // These end them within seconds, as a lost connection; the connection
    // string may set its own.
    static const std::pair<const char *, const char *> kLimites[] = {
        {"connect_timeout", "5"},          // seconds to reach a server
        {"keepalives_idle", "10"},         // an idle session is probed after 10 s...
        {"keepalives_interval", "3"},      // ...every 3 s...
        {"keepalives_count", "3"},         // ...and given up after 3 unanswered probes
        {"tcp_user_timeout", "15000"},     // ms a statement's data may stay unacknowledged
    };
    for (const auto &[chave, valor] : kLimites)
        if (!kv.contains(QLatin1String(chave)))
            kv.insert(QLatin1String(chave), QLatin1String(valor));
    QStringList options;
    for (auto it = kv.cbegin(); it != kv.cend(); ++it)
        options << it.key() + u'=' + it.value();
    s.options = options.join(u';');
    return s;
}

void installRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        db::SqliteDialect::addSchemas(schemaNames());
        db::SqliteDialect::addSessionHook([](sqlite3 *handle, const QSqlDatabase &) { registerSqliteRoutines(handle); });
    });
}

} // namespace suite
