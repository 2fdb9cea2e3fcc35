#include "TestSuiteDb.h"

#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace testing_support {

namespace {

QString withDbName(QString conninfo, const QString &dbName)
{
    static const QRegularExpression re(QStringLiteral("\\bdbname=\\S+"));
    if (conninfo.contains(re))
        conninfo.replace(re, QStringLiteral("dbname=") + dbName);
    else
        conninfo += QStringLiteral(" dbname=") + dbName;
    return conninfo;
}

// Runs one maintenance statement on the server's administrative database.
void adminExec(const QString &conninfo, const QString &sql)
{
    static QAtomicInteger<int> n;
    const QString name = QStringLiteral("velko_test_admin_%1").arg(++n);
    {
        db::ConnectionSettings s = suite::connectionSettings({db::Engine::PostgreSQL, {}, conninfo});
        // "database does not exist, skipping" and the like are not worth a line in every test's output.
        s.options += (s.options.isEmpty() ? "" : ";") + QStringLiteral("options='-c client_min_messages=warning'");
        QSqlDatabase admin = db::addConnection(s, name);
        if (!admin.open())
            throw db::DatabaseError(admin.lastError().text());
        QSqlQuery q(admin);
        if (!q.exec(sql))
            throw db::DatabaseError(q.lastError().text());
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QList<db::Engine> engines()
{
    return {db::Engine::SQLite, db::Engine::PostgreSQL};
}

QString engineName(db::Engine e)
{
    return e == db::Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
}

void execSql(const QString &sql)
{
    db::Query q;
    q.setSql(sql);
    q.execSql();
}

bool engineAvailable(db::Engine e)
{
    return e == db::Engine::SQLite || qEnvironmentVariableIsSet("VELKO_TEST_PG");
}

void addEngineRows(const char *suffix)
{
    for (db::Engine e : engines()) {
        const QByteArray name = engineName(e).toUtf8() + (suffix && *suffix ? QByteArray(" ") + suffix : QByteArray());
        QTest::newRow(name.constData()) << int(e);
    }
}

void engineTable()
{
    QTest::addColumn<int>("engine");
    addEngineRows();
}

TestSuiteDb::TestSuiteDb(db::Engine engine, bool demo, const QString &alias, const QDate &date)
{
    suite::installRoutines();
    m_target.engine = engine;
    if (engine == db::Engine::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_target.sqliteDir = m_dir->path() + QStringLiteral("/suite");
    } else {
        static QAtomicInteger<int> counter;
        m_pgAdmin = qEnvironmentVariable("VELKO_TEST_PG");
        m_pgDbName = QStringLiteral("velko_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        adminExec(m_pgAdmin, QStringLiteral("CREATE DATABASE %1").arg(m_pgDbName));
        m_target.pgConnInfo = withDbName(m_pgAdmin, m_pgDbName);
    }
    suite::CreateOptions opts;
    opts.demo = demo;
    opts.date = date;
    suite::create(m_target, opts);
    m_db = openAnother(alias);
}

TestSuiteDb::~TestSuiteDb()
{
    m_db.reset();
    if (!m_pgDbName.isEmpty()) {
        try {
            adminExec(m_pgAdmin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDbName));
        } catch (const std::exception &e) {
            qWarning("could not drop test database: %s", e.what());
        }
    }
}

std::unique_ptr<db::Database> TestSuiteDb::openAnother(const QString &alias) const
{
    auto d = std::make_unique<db::Database>(alias);
    d->setSettings(suite::connectionSettings(m_target));
    d->open();
    return d;
}

} // namespace testing_support
