#include "TestSuiteDb.h"
#include "db/Query.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testing_support::TestSuiteDb;

// The real host program loads the built module, syncs on the suite database,
// opens and closes the station and unloads the module.
class TestHost : public QObject {
    Q_OBJECT
private slots:
    void endToEnd_data();
    void endToEnd();
    void createsDemoDatabaseWhenMissing();
    void refusesBadOptions_data();
    void refusesBadOptions();
};

void TestHost::endToEnd_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("exitButton");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " non-modal twice, English") << int(e) << QStringList{"--screens", "2"} << "screens shown: 2"
                                                       << "3" << "&Exit";
        QTest::newRow(n + " modal, Spanish") << int(e) << QStringList{"--modal"} << "screen closed" << "2" << "&Salir";
    }
}

void TestHost::endToEnd()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QStringList, extra);
    QFETCH(QString, shown);
    QFETCH(QString, language);
    QFETCH(QString, exitButton);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    QStringList args{"--module", MODULE_LIB, "--close-after", "300", "--language", language};
    if (dbEngine == db::Engine::SQLite)
        args << "--sqlite" << t.target().sqliteDir;
    else
        args << "--postgres" << t.target().pgConnInfo;
    args << extra;

    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(HOST_BIN, args);
    QVERIFY(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(out + err));
    const QStringList esperado{"loaded", "DBSync done", shown, "screen closed", "LibExit done", "unloaded"};
    qsizetype pos = 0;
    for (const QString &passo : esperado) {
        const qsizetype at = out.indexOf(passo, pos);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing \"%1\" in:\n%2%3").arg(passo, out, err)));
        pos = at;
    }
    // The station came up in the language the host passed.
    const QString fechada = QStringLiteral("closing \"Pesagem DIF\" [");
    const qsizetype tela = out.indexOf(fechada);
    QVERIFY2(tela >= 0, qPrintable(out));
    const QString botoes = out.mid(tela + fechada.size()).section(u']', 0, 0).trimmed();
    QVERIFY2(botoes.split(QStringLiteral(", ")).contains(exitButton), qPrintable(botoes));
    // The module consumed the host's published parameters.
    db::Query resto(QStringLiteral("Fixture"));
    resto.setSql("SELECT COUNT(*) AS N FROM velko.velko_session WHERE name LIKE '*BDE*%'");
    resto.open();
    QCOMPARE(resto.fieldByName("N").asInteger(), 0LL);
}

void TestHost::createsDemoDatabaseWhenMissing()
{
    QTemporaryDir dir;
    QProcess host;
    host.start(HOST_BIN, {"--module", MODULE_LIB, "--close-after", "200", "--sqlite", dir.filePath("suite")});
    QVERIFY(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(host.exitCode() == 0, qPrintable(out + host.readAllStandardError()));
    QVERIFY(out.contains("created demo database"));
    QVERIFY(QFile::exists(dir.filePath("suite/suite.db")));
}

void TestHost::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("company not a number") << QStringList{"--company", "abc"} << "--company: 'abc'";
    QTest::newRow("company zero") << QStringList{"--company", "0"} << "--company: '0'";
    QTest::newRow("company with decimals") << QStringList{"--company", "1.5"} << "--company: '1.5'";
    QTest::newRow("unknown language") << QStringList{"--language", "9"} << "--language: '9'";
    QTest::newRow("close-after not a number") << QStringList{"--close-after", "soon"} << "--close-after: 'soon'";
    QTest::newRow("no screens") << QStringList{"--screens", "-1"} << "--screens: '-1'";
}

// Refused before anything is opened: exit code 2, the option named, no database made.
void TestHost::refusesBadOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess host;
    host.start(HOST_BIN, QStringList{"--module", MODULE_LIB, "--close-after", "200", "--sqlite", dir.filePath("suite")} + options);
    if (!host.waitForFinished(30000)) {
        host.kill();
        host.waitForFinished();
        QFAIL("the host did not end");
    }
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QCOMPARE(host.exitCode(), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(dir.filePath("suite")));
}

QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"
