// The suitedb tool end to end (on SQLite, and on PostgreSQL where it matters).
#include "SuiteTestHelpers.h"
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "suite/PgConnection.h"
#include "suite/SuiteDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace suite_tests;

// Runs the suitedb executable as a child process and judges it by its exit code, its messages and
// the database it leaves behind. A finished creation is checked by opening the result as
// "Data_Base" and counting demo rows that follow from the fixed --date and --terminal arguments.
// Tests that need one finished run go through run(), which blocks until the process ends; the kill
// and race tests start QProcess themselves because they must act while the tool is working.
class TestSuitedbTool : public QObject {
    Q_OBJECT
private slots:
    void createsDemoAndRefusesSecondRun();
    void killedCreationLeavesNoHalfDatabase();
    void twoCreatorsAtOnce_data() { testing_support::engineTable(); }
    void twoCreatorsAtOnce();
    void badArguments_data();
    void badArguments();

private:
    // code is -1 when the process crashed or did not finish, so it never looks like a success.
    struct Run {
        int code;
        QString out;
        QString err;
    };
    static Run run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(SUITEDB_PATH), args);
        // Also false when the executable could not be started. Leaving here destroys p, which
        // kills a process still running.
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("did not finish")};
        // An exit code means something only after a normal exit; a crash is reported as -1
        // instead.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

void TestSuitedbTool::createsDemoAndRefusesSecondRun()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("base"));
    const Run first = run({"create", "--sqlite", dir, "--demo", "--date", "2026-12-15", "--terminal", "DIF-TESTE"});
    QVERIFY2(first.code == 0, qPrintable(first.err));

    // This process opens the database itself, and nothing set up inside the tool's process carries
    // over to it.
    suite::installRoutines();
    suite::Target target;
    target.sqliteDir = dir;
    QVERIFY(suite::exists(target));
    // count() is given no connection, so the database must be open before the first call.
    db::Database d(QStringLiteral("Data_Base"));
    d.setSettings(suite::connectionSettings(target));
    d.open();
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d", {{"d", QDate(2026, 12, 15)}}), 200);
    QCOMPARE(count("VELKO_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'DIF-TESTE' AND TERMINAL_DIF = 1"), 1);
    QVERIFY(count("VELKO_PEC.CARCACA_PESAGEM WHERE NOME_TERMINAL = 'DIF-TESTE'") > 0);
    // Closed before the tool works on the same folder again, so this process holds no connection
    // to it.
    d.close();

    // Refused even without --demo, and the message must name the folder so the user knows which
    // suite is in the way.
    const Run second = run({"create", "--sqlite", dir});
    QVERIFY(second.code != 0);
    QVERIFY2(second.err.contains(dir), qPrintable(second.err));

    // A suite of this version's layout has nothing to upgrade.
    const Run upgrade = run({"upgrade", "--sqlite", dir});
    QVERIFY2(upgrade.code == 0, qPrintable(upgrade.err));
    QCOMPARE(upgrade.out.trimmed(), QStringLiteral("suite database already up to date"));
}

// A creation killed at any moment leaves either no suite database or a whole
// one; the next creation in the same folder succeeds.
void TestSuitedbTool::killedCreationLeavesNoHalfDatabase()
{
    suite::installRoutines();
    const QStringList demo{"--demo", "--date", "2026-12-15", "--terminal", "DIF-TESTE"};
    QTemporaryDir tmp;
    QElapsedTimer timer;
    timer.start();
    // An uninterrupted creation in a folder of its own, timed to scale the kill points below.
    const Run whole = run(QStringList{"create", "--sqlite", tmp.filePath(QStringLiteral("medida"))} + demo);
    QVERIFY2(whole.code == 0, qPrintable(whole.err));
    const qint64 duration = timer.elapsed();

    // The delay is duration * round / 7: with a measured 700 ms the kills come at 0, 100, 200 and
    // so on up to 700 ms. The last ones may find the creation already complete, which is a valid
    // outcome too.
    const int rounds = 8;
    int cutWithLeftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString dir = tmp.filePath(QStringLiteral("base%1").arg(round));
        QProcess p;
        p.start(QStringLiteral(SUITEDB_PATH), QStringList{"create", "--sqlite", dir} + demo);
        // The delay must count from a running process, not from the request to start one.
        QVERIFY(p.waitForStarted());
        // Kill points spread over the whole creation.
        QThread::msleep(duration * round / (rounds - 1));
        // On Unix this is SIGKILL: the tool gets no chance to tidy up after itself.
        p.kill();
        // The process must be gone before its folder is inspected, or files could still change.
        QVERIFY(p.waitForFinished(30000));
        suite::Target target;
        target.sqliteDir = dir;
        if (!suite::exists(target)) {
            // Counted before the second creation runs in this folder, while the files of the cut
            // one are still as the kill left them.
            if (!QDir(dir).entryList({QStringLiteral("*.creating*")}, QDir::Files).isEmpty())
                ++cutWithLeftovers;
            const Run again = run(QStringList{"create", "--sqlite", dir} + demo);
            QVERIFY2(again.code == 0, qPrintable(again.err));
        }
        // Reached both after a repeated creation and when the killed one left a suite, so a suite
        // that exists is held to the same counts either way.
        db::Database d(QStringLiteral("Data_Base"));
        d.setSettings(suite::connectionSettings(target));
        d.open();
        QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d", {{"d", QDate(2026, 12, 15)}}), 200);
        QCOMPARE(count("VELKO_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'DIF-TESTE' AND TERMINAL_DIF = 1"), 1);
    }
    qInfo("%d of %d kills cut a creation that had begun writing", cutWithLeftovers, rounds);
    // If no kill left partial files, the rounds never tried a creation over leftovers and the test
    // would prove little.
    QVERIFY(cutWithLeftovers >= 1);
}

// Two creations started together on a new folder (or database): one creates
// the suite, the other is refused saying why, and what is left is a whole suite.
void TestSuitedbTool::twoCreatorsAtOnce()
{
    VELKO_FETCH_ENGINE();
    suite::installRoutines();
    const QStringList demo{"--demo", "--date", "2026-12-15", "--terminal", "DIF-TESTE"};
    QTemporaryDir tmp;
    // The process id keeps test processes running side by side off each other's database.
    const QString pgName = QStringLiteral("velko_two_creators_%1").arg(QCoreApplication::applicationPid());
    QString pgConnInfo = qEnvironmentVariable("VELKO_TEST_PG");
    // Removes the database name so another can be appended: "host=h dbname=x" becomes "host=h "
    // and then gets " dbname=postgres" or the test's own name.
    pgConnInfo.replace(QRegularExpression(QStringLiteral("\\bdbname=\\S+")), QString());
    const auto dropPg = [&] {
        // Connects to the postgres database because a server refuses to drop the one a session is
        // connected to. FORCE ends sessions still open on the dropped database.
        suite::PgConnection admin(suite::connectionSettings({db::Engine::PostgreSQL, {}, pgConnInfo + " dbname=postgres"}));
        QVERIFY2(admin.ok(), qPrintable(admin.error().text()));
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    };
    for (int round = 0; round < 3; ++round) {
        suite::Target target;
        target.engine = dbEngine;
        QStringList where;
        if (dbEngine == db::Engine::SQLite) {
            target.sqliteDir = tmp.filePath(QStringLiteral("base%1").arg(round));
            where = {"--sqlite", target.sqliteDir};
        } else {
            dropPg();
            target.pgConnInfo = pgConnInfo + " dbname=" + pgName;
            where = {"--postgres", target.pgConnInfo};
        }
        QProcess a, b;
        // start() does not wait, so both processes run at the same time.
        a.start(QStringLiteral(SUITEDB_PATH), QStringList{"create"} + where + demo);
        b.start(QStringLiteral(SUITEDB_PATH), QStringList{"create"} + where + demo);
        QVERIFY(a.waitForFinished(120000) && b.waitForFinished(120000));
        QList<int> codes{a.exitCode(), b.exitCode()};
        const QString errors = QString::fromUtf8(a.readAllStandardError() + b.readAllStandardError());
        QVERIFY2(a.exitStatus() == QProcess::NormalExit && b.exitStatus() == QProcess::NormalExit, qPrintable(errors));
        // Either process may win, so the codes are sorted before being compared with 0 and 1.
        std::sort(codes.begin(), codes.end());
        QVERIFY2(codes == (QList<int>{0, 1}), qPrintable(errors));
        // The loser's message depends on timing: it may meet the other creation under way or
        // already finished.
        QVERIFY2(errors.contains("Another process is creating a suite database")
                     || errors.contains("A suite database already exists"),
                 qPrintable(errors));
        QVERIFY2(errors.contains(dbEngine == db::Engine::SQLite ? QDir(target.sqliteDir).absolutePath() : pgName),
                 qPrintable(errors));
        // The exact list makes any leftover working file a failure. It is read before this process
        // opens the database, so the files are the tool's alone.
        if (dbEngine == db::Engine::SQLite)
            QCOMPARE(QDir(target.sqliteDir).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{"sequences.seq", "suite.db"}));
        {
            // The block ends this connection before the database is dropped.
            db::Database d(QStringLiteral("Data_Base"));
            d.setSettings(suite::connectionSettings(target));
            d.open();
            QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d", {{"d", QDate(2026, 12, 15)}}), 200);
            QCOMPARE(count("VELKO_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'DIF-TESTE' AND TERMINAL_DIF = 1"), 1);
            // The sequences must work as well as the tables; the dialect writes the expression for
            // the engine in use.
            QVERIFY(scalar("SELECT " + d.dialect().nextValue("VELKO_PEC.SQ_CARCACA_PESAGEM") + " AS N FROM DUAL").toLongLong() > 0);
        }
        if (dbEngine == db::Engine::PostgreSQL)
            dropPg();
    }
}

// Each row holds the arguments and a fragment the error output must contain. An argument that is
// exactly "x" stands for a folder in the test's temporary directory.
void TestSuitedbTool::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("no command") << QStringList{"--sqlite", "x"} << "create";
    QTest::newRow("no target") << QStringList{"create", "--demo"} << "--sqlite";
    QTest::newRow("both targets") << QStringList{"create", "--sqlite", "x", "--postgres", "dbname=x"} << "--sqlite";
    QTest::newRow("bad date") << QStringList{"create", "--sqlite", "x", "--date", "15/12/2026"} << "15/12/2026";
    QTest::newRow("upgrade of nothing") << QStringList{"upgrade", "--sqlite", "x"} << "no suite database to upgrade";
    QTest::newRow("upgrade with demo options") << QStringList{"upgrade", "--sqlite", "x", "--demo"} << "only --sqlite";
}

void TestSuitedbTool::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mensagem);
    QTemporaryDir tmp;
    // Only whole arguments are replaced, so "dbname=x" stays as written.
    for (QString &a : args)
        if (a == QLatin1String("x"))
            a = tmp.filePath(QStringLiteral("base"));
    const Run r = run(args);
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
    suite::Target target;
    target.sqliteDir = tmp.filePath(QStringLiteral("base"));
    // A refused command must not leave a suite behind, whichever argument was wrong.
    QVERIFY(!suite::exists(target));
}

QTEST_GUILESS_MAIN(TestSuitedbTool)
#include "test_suitedb_tool.moc"
