#include "TestSuiteDb.h"

#include "db/DatabaseError.h"
#include "db/Query.h"
#include "suite/DemoData.h"
#include "suite/SchemaScript.h"
#include "suite/SuiteBuilder.h"
#include "suite/TerminalName.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QSet>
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

// One session on the server's administrative database.
class AdminSession {
public:
    explicit AdminSession(const QString &conninfo)
    {
        static QAtomicInteger<int> n;
        m_name = QStringLiteral("velko_test_admin_%1").arg(++n);
        db::ConnectionSettings s = suite::connectionSettings({db::Engine::PostgreSQL, {}, conninfo});
        // "database does not exist, skipping" and the like are not worth a line in every test's output.
        s.options += (s.options.isEmpty() ? "" : ";") + QStringLiteral("options='-c client_min_messages=warning'");
        QSqlDatabase admin = db::addConnection(s, m_name);
        if (!admin.open()) {
            const QString error = admin.lastError().text();
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw db::DatabaseError(error);
        }
    }
    ~AdminSession()
    {
        {
            QSqlDatabase admin = QSqlDatabase::database(m_name, false);
            admin.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    AdminSession(const AdminSession &) = delete;
    AdminSession &operator=(const AdminSession &) = delete;

    QVariant exec(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            throw db::DatabaseError(q.lastError().text());
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
};

// Runs one maintenance statement on the server's administrative database.
void adminExec(const QString &conninfo, const QString &sql)
{
    AdminSession(conninfo).exec(sql);
}

// How a test database is copied from the template of a suite with these
// options: "TEMPLATE <name>", plus "STRATEGY FILE_COPY" on servers that have
// it (copying the files whole takes a fifth of the time of logging every
// block on a test cluster). Building a suite takes several times longer than
// copying one, so each kind of suite is built once per server. The name is a
// digest of the statements that build the suite: a template built by other
// code is never taken, however long the server lives. Parallel test
// processes build it under an advisory lock, to a scratch name renamed when
// complete, so none copies a half-built template.
QString suiteTemplate(const QString &adminConninfo, const suite::CreateOptions &options)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(suite::schemaScript(db::Engine::PostgreSQL).toUtf8());
    digest.addData(suite::routinesScript(db::Engine::PostgreSQL).toUtf8());
    if (options.demo) {
        const QDate day = options.date.isValid() ? options.date : QDate::currentDate();
        const QString terminal = options.terminalName.trimmed().isEmpty() ? suite::nomeTerminalLocal() : options.terminalName;
        digest.addData(suite::demoScript(db::Engine::PostgreSQL, day, terminal).toUtf8());
    }
    const QString name = QStringLiteral("velko_tpl_") + QString::fromLatin1(digest.result().toHex().left(24));

    static QMutex mutex;
    static QSet<QString> known;   // templates this process has seen complete, by server
    static QString strategy;
    QMutexLocker lock(&mutex);
    const QString clause = QStringLiteral("TEMPLATE %1").arg(name);
    const QString key = adminConninfo + u'|' + name;
    if (known.contains(key))
        return clause + strategy;
    AdminSession admin(adminConninfo);
    if (admin.exec(QStringLiteral("SHOW server_version_num")).toInt() >= 150000)
        strategy = QStringLiteral(" STRATEGY FILE_COPY");
    admin.exec(QStringLiteral("SET lock_timeout = '300s'"));
    admin.exec(QStringLiteral("SELECT pg_advisory_lock(hashtext('%1'))").arg(name));
    try {
        if (!admin.exec(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name)).toInt()) {
            const QString scratch = name + QStringLiteral("_new");
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(scratch));
            suite::create({db::Engine::PostgreSQL, {}, withDbName(adminConninfo, scratch)}, options);
            admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(scratch, name));
            // Nobody connects to a template by accident: a connection would block every copy.
            admin.exec(QStringLiteral("ALTER DATABASE %1 WITH IS_TEMPLATE true ALLOW_CONNECTIONS false").arg(name));
        }
    } catch (...) {
        admin.exec(QStringLiteral("SELECT pg_advisory_unlock(hashtext('%1'))").arg(name));
        throw;
    }
    admin.exec(QStringLiteral("SELECT pg_advisory_unlock(hashtext('%1'))").arg(name));
    known.insert(key);
    return clause + strategy;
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

TestSuiteDb::TestSuiteDb(db::Engine engine, bool demo, const QString &alias, const QDate &date, const QString &pgServer)
{
    suite::installRoutines();
    m_target.engine = engine;
    if (engine == db::Engine::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_target.sqliteDir = m_dir->path() + QStringLiteral("/suite");
    } else {
        static QAtomicInteger<int> counter;
        m_pgAdmin = pgServer.isEmpty() ? qEnvironmentVariable("VELKO_TEST_PG") : pgServer;
        m_pgDbName = QStringLiteral("velko_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }
    suite::CreateOptions opts;
    opts.demo = demo;
    opts.date = date;
    if (engine == db::Engine::SQLite) {
        suite::create(m_target, opts);
    } else {
        adminExec(m_pgAdmin, QStringLiteral("CREATE DATABASE %1 %2").arg(m_pgDbName, suiteTemplate(m_pgAdmin, opts)));
        m_target.pgConnInfo = withDbName(m_pgAdmin, m_pgDbName);
    }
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
