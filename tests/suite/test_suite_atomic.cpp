// A transaction over several schemas: whole or not at all after a crash, and
// never half seen by another session.
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Query.h"
#include "suite/SuiteDatabase.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <cstdio>

using testing_support::TestSuiteDb;

namespace {

// The schemas one transaction writes, one table each.
const QStringList kSchemas{QStringLiteral("velko"), QStringLiteral("velko_pec"), QStringLiteral("velko_pcp"),
                           QStringLiteral("velko_mat"), QStringLiteral("velko_ven")};

void exec(const QString &sql, const QVariantMap &params = {}, const QString &alias = QStringLiteral("Data_Base"))
{
    db::Query q(alias);
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.paramByName(it.key()).setValue(it.value());
    q.execSql();
}

void createTables()
{
    for (const QString &s : kSchemas) {
        exec(QStringLiteral("CREATE TABLE %1.t_atomo (id INTEGER PRIMARY KEY, v INTEGER NOT NULL)").arg(s));
        exec(QStringLiteral("INSERT INTO %1.t_atomo (id, v) VALUES (0, 0)").arg(s));
    }
}

// One transaction: a new row in every schema and the counter row of every schema set to k.
void writeAll(db::Database &db, qint64 k)
{
    db.startTransaction();
    try {
        for (const QString &s : kSchemas) {
            exec(QStringLiteral("INSERT INTO %1.t_atomo (id, v) VALUES (:k, :k)").arg(s), {{"k", k}}, db.alias());
            exec(QStringLiteral("UPDATE %1.t_atomo SET v = :k WHERE id = 0").arg(s), {{"k", k}}, db.alias());
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

suite::Target targetFrom(const QString &engine, const QString &where)
{
    suite::Target t;
    if (engine == QLatin1String("postgres")) {
        t.engine = db::Engine::PostgreSQL;
        t.pgConnInfo = where;
    } else {
        t.sqliteDir = where;
    }
    return t;
}

// The child of the kill loop: writes transactions until it is killed; says
// "ready" once the first one committed.
int runWriter(const QString &engine, const QString &where, qint64 first)
{
    suite::installRoutines();
    db::Database db(QStringLiteral("Escritor"));
    db.setSettings(suite::connectionSettings(targetFrom(engine, where)));
    try {
        db.open();
        for (qint64 k = first;; ++k) {
            writeAll(db, k);
            if (k == first) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
        }
    } catch (const db::DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

QList<qint64> rowCounts()
{
    QList<qint64> counts;
    for (const QString &s : kSchemas) {
        db::Query q;
        q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM %1.t_atomo").arg(s));
        q.open();
        counts << q.fieldByName(QStringLiteral("n")).asInteger();
    }
    return counts;
}

const char *kReaderSelect = "SELECT a.v AS a, b.v AS b, c.v AS c, d.v AS d, e.v AS e "
                            "FROM velko.t_atomo a, velko_pec.t_atomo b, velko_pcp.t_atomo c, velko_mat.t_atomo d, "
                            "velko_ven.t_atomo e WHERE a.id = 0 AND b.id = 0 AND c.id = 0 AND d.id = 0 AND e.id = 0";

} // namespace

class TestSuiteAtomic : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLeavesWholeTransactions_data() { testing_support::engineTable(); }
    void killedWriterLeavesWholeTransactions();
    void readerNeverSeesHalfACommit_data() { testing_support::engineTable(); }
    void readerNeverSeesHalfACommit();
    void readerNotBlockedByOpenWrite_data() { testing_support::engineTable(); }
    void readerNotBlockedByOpenWrite();
};

// A child process writes transactions over five schemas and is killed at a
// random moment, again and again; every table must hold the same rows.
void TestSuiteAtomic::killedWriterLeavesWholeTransactions()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createTables();
    const bool pg = dbEngine == db::Engine::PostgreSQL;
    const QString where = pg ? t.target().pgConnInfo : t.target().sqliteDir;
    const int kills = qEnvironmentVariableIntValue("VELKO_KILL_LOOP") > 0 ? qEnvironmentVariableIntValue("VELKO_KILL_LOOP")
                                                                          : 25;
    int partial = 0;
    QList<qint64> last;
    for (int round = 0; round < kills; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--writer"), pg ? QStringLiteral("postgres") : QStringLiteral("sqlite"), where,
                     QString::number(qint64(round + 1) * 10000000)});
        QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        const QList<qint64> counts = rowCounts();
        if (counts.count(counts.first()) != counts.size()) {
            ++partial;
            qWarning() << "partial transaction after kill" << round << counts;
        }
        last = counts;
    }
    qInfo("%d partial transactions after %d kills", partial, kills);
    QCOMPARE(partial, 0);
    // Every child committed at least its first transaction.
    QVERIFY(last.first() >= kills + 1);
}

// One session commits transactions over five schemas while another reads them
// all with single statements: each read sees one commit whole.
void TestSuiteAtomic::readerNeverSeesHalfACommit()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createTables();
    const auto writerDb = t.openAnother(QStringLiteral("Escritor"));
    QAtomicInteger<int> stop(0);
    QAtomicInteger<qint64> committed(0);
    QString writerError;
    QThread *writer = QThread::create([&] {
        try {
            for (qint64 k = 1; !stop.loadAcquire(); ++k) {
                writeAll(*writerDb, k);
                committed.storeRelease(k);
            }
        } catch (const db::DatabaseError &e) {
            writerError = e.message();
        }
    });
    writer->start();
    while (committed.loadAcquire() < 1 && !writer->isFinished())
        QThread::msleep(1);

    const int reads = 2000;
    int torn = 0;
    qint64 firstSeen = -1, lastSeen = -1;
    db::Query q;
    q.setSql(QString::fromLatin1(kReaderSelect));
    // At least `reads` reads, and on until the writer has committed a few
    // times meanwhile (a loaded machine may hold the writer back), within a bound.
    QElapsedTimer elapsed;
    elapsed.start();
    int done = 0;
    for (; done < reads || (lastSeen - firstSeen < 5 && elapsed.elapsed() < 30000); ++done) {
        q.open();
        const qint64 a = q.fieldByName(QStringLiteral("a")).asInteger();
        for (const char *c : {"b", "c", "d", "e"})
            if (q.fieldByName(QString::fromLatin1(c)).asInteger() != a) {
                ++torn;
                break;
            }
        if (firstSeen < 0)
            firstSeen = a;
        lastSeen = a;
        q.close();
    }
    stop.storeRelease(1);
    writer->wait();
    delete writer;
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    qInfo("%d torn reads of %d; the writer committed %lld transactions meanwhile", torn, done, lastSeen - firstSeen);
    QCOMPARE(torn, 0);
    // The reads ran while commits went on.
    QVERIFY2(lastSeen - firstSeen >= 5, qPrintable(QStringLiteral("%1 .. %2").arg(firstSeen).arg(lastSeen)));
}

// A session with an open, written transaction over several schemas does not
// hold up another session's read, which sees the last committed state.
void TestSuiteAtomic::readerNotBlockedByOpenWrite()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine);
    createTables();
    const auto other = t.openAnother(QStringLiteral("Outra"));
    other->startTransaction();
    for (const QString &s : kSchemas)
        exec(QStringLiteral("UPDATE %1.t_atomo SET v = 7 WHERE id = 0").arg(s), {}, other->alias());
    db::Query q;
    q.setSql(QString::fromLatin1(kReaderSelect));
    q.open();
    for (const char *c : {"a", "b", "c", "d", "e"})
        QCOMPARE(q.fieldByName(QString::fromLatin1(c)).asInteger(), qint64(0));
    q.close();
    other->commit();
    q.open();
    for (const char *c : {"a", "b", "c", "d", "e"})
        QCOMPARE(q.fieldByName(QString::fromLatin1(c)).asInteger(), qint64(7));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toLongLong());
    TestSuiteAtomic test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_suite_atomic.moc"
