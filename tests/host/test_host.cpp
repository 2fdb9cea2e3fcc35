/*
 * Runs the built host as a child process and judges it from outside: by exit code, printed text,
 * files on disk and rows in the suite. Tests that need an existing suite create a TestSuiteDb
 * first, hand its SQLite folder or PostgreSQL connection string to the host, and query the same
 * suite through the alias "Fixture". The others use a fresh temporary folder or no suite at all.
 * Progress is read from the host's messages, so the wording it prints is part of what these tests
 * hold fixed.
 */
#include "TestSuiteDb.h"
#include "db/Query.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testing_support::TestSuiteDb;

// The real host program loads the built module, syncs on the suite database,
// opens and closes the station and unloads the module.
class TestHost : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a test's rows by name: a slot ending in _data runs before the slot of the same
    // name without the suffix, which then runs once per row.
    void endToEnd_data();
    void endToEnd();
    void createsDemoDatabaseWhenMissing();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void helpWithoutDisplay();
    void simulatorsOnlyInADemoSuite_data();
    void simulatorsOnlyInADemoSuite();
    void closedWhileWarningAboutTheScanner_data() { testing_support::engineTable(); }
    void closedWhileWarningAboutTheScanner();
    void check_data() { testing_support::engineTable(); }
    void check();
    void stationsStartingTogether_data() { testing_support::engineTable(); }
    void stationsStartingTogether();
};

namespace {

// The buttons of the station the host closed first, as the host printed them.
QStringList botoesDaTela(const QString &out)
{
    // The host's line carries the button captions in brackets. With "[&Exit, &Help]" after the
    // title, the text up to the first ']' is "&Exit, &Help", which splits into two captions, each
    // keeping its '&'.
    const QString fechada = QStringLiteral("closing \"Pesagem DIF\" [");
    const qsizetype tela = out.indexOf(fechada);
    // No such line gives an empty list, so the callers' contains() check fails and prints the
    // host's output.
    if (tela < 0)
        return {};
    return out.mid(tela + fechada.size()).section(u']', 0, 0).trimmed().split(QStringLiteral(", "));
}

} // namespace

// Two rows for each engine, so both ways of showing the screen and two languages run on each. The
// exit button's caption is what proves the language: "3" must give "&Exit" and "2" must give
// "&Salir".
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
    // Must outlive the host process and the query at the end, since both work on the suite it
    // holds.
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    QStringList args{"--module", MODULE_LIB, "--close-after", "300", "--language", language};
    if (dbEngine == db::Engine::SQLite)
        args << "--sqlite" << t.target().sqliteDir;
    else
        args << "--postgres" << t.target().pgConnInfo;
    args << extra;

    QProcess host;
    // Keeps error text out of the standard output, so the ordered search below sees progress
    // messages only.
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(HOST_BIN, args);
    QVERIFY(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(out + err));
    // The host's steps in the order they must appear; the third depends on the row, being the
    // screen count when non-modal and the first "screen closed" when modal.
    const QStringList esperado{"loaded", "DBSync done", shown, "screen closed", "LibExit done", "unloaded"};
    qsizetype pos = 0;
    for (const QString &passo : esperado) {
        // Each search starts at the previous hit, which enforces the order. "loaded" also matches
        // inside "unloaded", but a host that printed only the latter would still fail at "DBSync
        // done", as nothing follows it.
        const qsizetype at = out.indexOf(passo, pos);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing \"%1\" in:\n%2%3").arg(passo, out, err)));
        pos = at;
    }
    // The station came up in the language the host passed.
    QVERIFY2(botoesDaTela(out).contains(exitButton), qPrintable(out));
    // The module consumed the host's published parameters.
    db::Query resto(QStringLiteral("Fixture"));
    // In LIKE only the '%' is a wildcard here; the asterisks are literal. The count covers names
    // starting with "*BDE*", and one row left after the host ended fails the test.
    resto.setSql("SELECT COUNT(*) AS N FROM velko.velko_session WHERE name LIKE '*BDE*%'");
    resto.open();
    QCOMPARE(resto.fieldByName("N").asInteger(), 0LL);
}

void TestHost::createsDemoDatabaseWhenMissing()
{
    QTemporaryDir dir;
    QProcess host;
    // The temporary folder exists but its "suite" subfolder does not, so the host has to make both
    // the folder and the database in it.
    host.start(HOST_BIN, {"--module", MODULE_LIB, "--close-after", "200", "--sqlite", dir.filePath("suite")});
    QVERIFY(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(host.exitCode() == 0, qPrintable(out + host.readAllStandardError()));
    QVERIFY(out.contains("created demo database"));
    QVERIFY(QFile::exists(dir.filePath("suite/suite.db")));
}

// Each row adds one faulty option or argument and gives the text standard error must contain,
// including the rejected value as typed: "--company 1.5" must yield "--company: '1.5'", not a
// silently truncated 1.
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
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << "Unknown option 'fullscreen'";
    QTest::newRow("extra argument") << QStringList{"station"} << "unexpected argument 'station'";
}

// Refused before anything is opened: exit code 2, the option named, no database made.
void TestHost::refusesBadOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QProcess host;
    // The row's options go after a complete valid set, so they alone can cause the refusal. The
    // "soon" row therefore passes --close-after twice, and the host must reject the second value
    // although the first is good.
    host.start(HOST_BIN, QStringList{"--module", MODULE_LIB, "--close-after", "200", "--sqlite", dir.filePath("suite")} + options);
    // A host that accepted the option could stay open, so it is killed and waited for before the
    // failure is reported.
    if (!host.waitForFinished(30000)) {
        host.kill();
        host.waitForFinished();
        QFAIL("the host did not end");
    }
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QCOMPARE(host.exitCode(), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    // Checks the folder rather than suite.db, so even an empty folder left behind counts as having
    // opened something.
    QVERIFY(!QFile::exists(dir.filePath("suite")));
}

// Over a terminal without a display (an IT person over SSH), --help prints
// the help instead of failing for want of a window system.
void TestHost::helpWithoutDisplay()
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run that sets it to a platform needing no display would
    // pass it on to the host and hide the failure this test looks for.
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    host.setProcessEnvironment(env);
    host.start(HOST_BIN, {"--help"});
    QVERIFY(host.waitForFinished(30000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
             qPrintable(out + host.readAllStandardError()));
    QVERIFY2(out.contains("Usage: pesagem-host") && out.contains("--simulators"), qPrintable(out));
}

void TestHost::simulatorsOnlyInADemoSuite_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("demo");
    for (db::Engine e : testing_support::engines()) {
        const QByteArray n = testing_support::engineName(e).toUtf8();
        QTest::newRow(n + " demo suite") << int(e) << true;
        QTest::newRow(n + " a plant's suite") << int(e) << false;
    }
}

// The simulators take over the terminal's devices and the services only in a
// suite made as a demo, and there only the host company's label printer; a
// plant's suite is refused with nothing changed.
void TestHost::simulatorsOnlyInADemoSuite()
{
    VELKO_FETCH_ENGINE();
    QFETCH(bool, demo);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    auto executa = [](const QString &sql) {
        db::Query q(QStringLiteral("Fixture"));
        q.setSql(sql);
        q.execSql();
    };
    // Flattens the first column of a result into one string, so a whole table can be compared
    // before and after. Two rows "LPT1" and "LPT9" become "LPT1|LPT9"; the callers' ORDER BY keeps
    // the order stable.
    auto texto = [](const QString &sql) {
        db::Query q(QStringLiteral("Fixture"));
        q.setSql(sql);
        q.open();
        QStringList linhas;
        for (; !q.eof(); q.next())
            linhas << q.field(0).asString();
        return linhas.join(u'|');
    };
    // A second company with a printer port of its own, so the test can tell a change to the host
    // company's row from a change to all rows.
    executa(QStringLiteral("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'Outra')"));
    executa(QStringLiteral("INSERT INTO VELKO_PEC.PARAMETROS (CODIGO_EMPRESA, PORTA_IMPRESSAO_ETQ_ABATE) VALUES (2, 'LPT9')"));
    // Emptying this table is the only difference between the two kinds of suite here; everything
    // else the host sees is the same.
    if (!demo)
        executa(QStringLiteral("DELETE FROM VELKO.DEMONSTRACAO"));
    // Taken before the host starts, as the baseline for both outcomes: the demo must change it,
    // the refusal must leave it identical.
    const QString urls = texto(QStringLiteral("SELECT URL FROM VELKO_MAT.INTEGRACAO_API ORDER BY ID_INTEGRACAO_API"));
    const QString impressoras =
        texto(QStringLiteral("SELECT PORTA_IMPRESSAO_ETQ_ABATE FROM VELKO_PEC.PARAMETROS ORDER BY CODIGO_EMPRESA"));

    QTemporaryDir planta;
    QStringList args{"--module", MODULE_LIB, "--close-after", "300", "--tools", TOOLS_DIR, "--simulators", planta.path()};
    if (dbEngine == db::Engine::SQLite)
        args << "--sqlite" << t.target().sqliteDir;
    else
        args << "--postgres" << t.target().pgConnInfo;
    QProcess host;
    host.start(HOST_BIN, args);
    QVERIFY(host.waitForFinished(120000));
    const QString saida = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
    if (demo) {
        QVERIFY2(host.exitCode() == 0, qPrintable(saida));
        // The demo says where the services' control port is and how to scan a badge.
        QVERIFY2(saida.contains(QRegularExpression("services https://127\\.0\\.0\\.1:\\d+ \\(control http://127\\.0\\.0\\.1:\\d+\\)")),
                 qPrintable(saida));
        QVERIFY2(saida.contains("to scan a badge, type its number here"), qPrintable(saida));
        QVERIFY(texto(QStringLiteral("SELECT URL FROM VELKO_MAT.INTEGRACAO_API ORDER BY ID_INTEGRACAO_API")) != urls);
        const QStringList depois =
            texto(QStringLiteral("SELECT PORTA_IMPRESSAO_ETQ_ABATE FROM VELKO_PEC.PARAMETROS ORDER BY CODIGO_EMPRESA"))
                .split(u'|');
        // Checked before first() and last() are compared: one port from the fixture's company and
        // one from company 2, in company order.
        QCOMPARE(depois.size(), 2);
        QVERIFY2(depois.first() != impressoras.split(u'|').first(), qPrintable(depois.first()));
        QCOMPARE(depois.last(), QStringLiteral("LPT9"));
    } else {
        QCOMPARE(host.exitCode(), 2);
        QVERIFY2(saida.contains("is not a demo suite"), qPrintable(saida));
        // Also rules out "unloaded", which contains the same text, so the refusal came before the
        // module was touched.
        QVERIFY(!saida.contains("loaded"));
        QCOMPARE(texto(QStringLiteral("SELECT URL FROM VELKO_MAT.INTEGRACAO_API ORDER BY ID_INTEGRACAO_API")), urls);
        QCOMPARE(texto(QStringLiteral("SELECT PORTA_IMPRESSAO_ETQ_ABATE FROM VELKO_PEC.PARAMETROS ORDER BY CODIGO_EMPRESA")),
                 impressoras);
    }
}

// The terminal's serial badge scanner is missing: its warning comes once the
// screen is up, and the screen closed while it shows ends cleanly.
void TestHost::closedWhileWarningAboutTheScanner()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    db::Query q(QStringLiteral("Fixture"));
    // No WHERE clause: every terminal's row gets the missing port, whichever one the host picks.
    q.setSql(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S', PORTA_LEITOR = '/nonexistent/ttyS9'"));
    q.execSql();
    QStringList args{"--module", MODULE_LIB, "--close-after", "300"};
    if (dbEngine == db::Engine::SQLite)
        args << "--sqlite" << t.target().sqliteDir;
    else
        args << "--postgres" << t.target().pgConnInfo;
    // Both modes run in turn on the same suite, so the second also shows that the first left it
    // usable.
    for (const QStringList &modo : {QStringList{}, QStringList{"--modal"}}) {
        QProcess host;
        host.start(HOST_BIN, args + modo);
        QVERIFY(host.waitForFinished(60000));
        const QString saida = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
        QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(saida));
        // The title of the window being closed proves the warning was up at that moment; without
        // this, a host that never warned would pass as well.
        QVERIFY2(saida.contains("closing \".:: Advertência ::.\""), qPrintable(saida));
        QVERIFY2(saida.contains("unloaded"), qPrintable(saida));
    }
}

// --check without a display: every item passes against the simulators; with
// the devices, the services, the terminal's flag and (on PostgreSQL) a
// routine missing, each failing item is named with what to do.
void TestHost::check()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    QStringList alvo;
    if (dbEngine == db::Engine::SQLite)
        alvo << "--sqlite" << t.target().sqliteDir;
    else
        alvo << "--postgres" << t.target().pgConnInfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    // Runs one check and returns its exit code, or -1 for a timeout or crash, which matches
    // neither expected code (0 or 1). On a timeout saida keeps its earlier text.
    auto verifica = [&](const QStringList &extra, QString &saida) {
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(HOST_BIN, QStringList{"--check"} + alvo + extra);
        if (!host.waitForFinished(120000)) {
            host.kill();
            host.waitForFinished();
            return -1;
        }
        saida = QString::fromUtf8(host.readAllStandardOutput() + host.readAllStandardError());
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    };
    const QStringList itens{"database", "terminal", "scale", "badge scanner", "label printer", "traceability service",
                            "classification service"};

    QTemporaryDir planta;
    QString saida;
    QCOMPARE(verifica({"--tools", TOOLS_DIR, "--simulators", planta.path()}, saida), 0);
    // The leading newline ties the match to the start of a line, so an item's name inside another
    // message does not count.
    for (const QString &item : itens)
        QVERIFY2(saida.contains(QStringLiteral("\nOK   %1: ").arg(item)), qPrintable(item + u'\n' + saida));
    QVERIFY2(saida.contains("check passed"), qPrintable(saida));

    // Nothing answers now; the terminal is no longer the DIF's; a routine is gone.
    db::Query q(QStringLiteral("Fixture"));
    q.setSql(QStringLiteral("UPDATE VELKO_PCP.PARAMETRO_BALANCA SET TERMINAL_DIF = 0"));
    q.execSql();
    QStringList falham{"terminal", "scale", "badge scanner", "label printer", "traceability service",
                       "classification service"};
    // Only PostgreSQL has a stored routine to drop, so on SQLite "database" must still pass while
    // the other six items fail.
    if (dbEngine == db::Engine::PostgreSQL) {
        q.setSql(QStringLiteral("DROP FUNCTION velko.pkg_velko_set_tela(varchar)"));
        q.execSql();
        falham << "database";
    }
    // Same suite, but without --simulators, so nothing stands behind the devices and services.
    QCOMPARE(verifica({}, saida), 1);
    for (const QString &item : itens) {
        // The first line of the output has no newline before it, hence the second test with
        // startsWith.
        const bool falhou = saida.contains(QStringLiteral("\nFAIL %1: ").arg(item)) || saida.startsWith("FAIL " + item);
        // Compares both ways: an expected failure that is not reported and an unexpected one both
        // fail the test.
        QVERIFY2(falhou == falham.contains(item), qPrintable(item + u'\n' + saida));
    }
    QVERIFY2(saida.contains(" -> "), qPrintable(saida));
    QVERIFY2(saida.contains("check failed"), qPrintable(saida));
}

// Stations of one suite started at the same moment (a plant after a power
// cut): each host's published parameters reach its own module only, so every
// station comes up in the language its host was given.
void TestHost::stationsStartingTogether()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    const QStringList onde = dbEngine == db::Engine::SQLite ? QStringList{"--sqlite", t.target().sqliteDir}
                                                             : QStringList{"--postgres", t.target().pgConnInfo};
    // Languages alternate, so a station that picked up its neighbour's parameters would show the
    // wrong exit button.
    const QList<std::pair<QString, QString>> idiomas{{"3", "&Exit"}, {"2", "&Salir"}, {"3", "&Exit"}, {"2", "&Salir"}};
    // A mix-up would depend on timing, so the four stations start together three times, twelve
    // runs in all.
    for (int rodada = 0; rodada < 3; ++rodada) {
        // QProcess cannot be copied or moved, so the vector holds pointers. It lives for one
        // round, and leaving early on a failed check destroys it, which kills any host still
        // running.
        std::vector<std::unique_ptr<QProcess>> hosts;
        for (const auto &[idioma, sair] : idiomas) {
            hosts.push_back(std::make_unique<QProcess>());
            // start() does not wait for the host to end, so all four are launched before the next
            // loop waits for the first. Waiting in this loop would run them one after another and
            // test nothing shared.
            hosts.back()->start(HOST_BIN, QStringList{"--module", MODULE_LIB, "--close-after", "300", "--language", idioma} + onde);
        }
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            QProcess &host = *hosts[i];
            QVERIFY(host.waitForFinished(120000));
            const QString out = QString::fromUtf8(host.readAllStandardOutput());
            QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
                     qPrintable(out + host.readAllStandardError()));
            QVERIFY2(botoesDaTela(out).contains(idiomas.at(qsizetype(i)).second),
                     qPrintable(QStringLiteral("round %1, station %2 (language %3):\n%4")
                                    .arg(rodada)
                                    .arg(i)
                                    .arg(idiomas.at(qsizetype(i)).first, out)));
        }
    }
    // Counted once after all rounds: no station may leave published parameters behind for a later
    // one to find.
    db::Query resto(QStringLiteral("Fixture"));
    resto.setSql("SELECT COUNT(*) AS N FROM velko.velko_session WHERE name LIKE '*BDE*%'");
    resto.open();
    QCOMPARE(resto.fieldByName("N").asInteger(), 0LL);
}

// The test itself opens no window, so it runs without a GUI application object; the screens belong
// to the host process. The moc include below is needed because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"
