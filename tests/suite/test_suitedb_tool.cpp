// The suitedb tool end to end on SQLite.
#include "SuiteTestHelpers.h"
#include "db/Database.h"
#include "suite/SuiteDatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace suite_tests;

class TestSuitedbTool : public QObject {
    Q_OBJECT
private slots:
    void createsDemoAndRefusesSecondRun();
    void badArguments_data();
    void badArguments();

private:
    struct Run {
        int code;
        QString out;
        QString err;
    };
    static Run run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(SUITEDB_PATH), args);
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("did not finish")};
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

    suite::installRoutines();
    suite::Target target;
    target.sqliteDir = dir;
    QVERIFY(suite::exists(target));
    db::Database d(QStringLiteral("Data_Base"));
    d.setSettings(suite::connectionSettings(target));
    d.open();
    QCOMPARE(count("VELKO_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :d", {{"d", QDate(2026, 12, 15)}}), 200);
    QCOMPARE(count("VELKO_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'DIF-TESTE' AND TERMINAL_DIF = 1"), 1);
    QVERIFY(count("VELKO_PEC.CARCACA_PESAGEM WHERE NOME_TERMINAL = 'DIF-TESTE'") > 0);
    d.close();

    const Run second = run({"create", "--sqlite", dir});
    QVERIFY(second.code != 0);
    QVERIFY2(second.err.contains(dir), qPrintable(second.err));
}

void TestSuitedbTool::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("no command") << QStringList{"--sqlite", "x"} << "create";
    QTest::newRow("no target") << QStringList{"create", "--demo"} << "--sqlite";
    QTest::newRow("both targets") << QStringList{"create", "--sqlite", "x", "--postgres", "dbname=x"} << "--sqlite";
    QTest::newRow("bad date") << QStringList{"create", "--sqlite", "x", "--date", "15/12/2026"} << "15/12/2026";
}

void TestSuitedbTool::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mensagem);
    QTemporaryDir tmp;
    for (QString &a : args)
        if (a == QLatin1String("x"))
            a = tmp.filePath(QStringLiteral("base"));
    const Run r = run(args);
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
    suite::Target target;
    target.sqliteDir = tmp.filePath(QStringLiteral("base"));
    QVERIFY(!suite::exists(target));
}

QTEST_GUILESS_MAIN(TestSuitedbTool)
#include "test_suitedb_tool.moc"
