// plant-load end to end on both engines: a small run of several stations
// leaves every half as its stations reported, and the checker run on its own
// finds a fault planted behind the tool's back.
#include "PrivateCluster.h"
#include "TestSuiteDb.h"
#include "db/Query.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

namespace {

// Runs the plant-load executable against a suite made by TestSuiteDb and compares the JSON summary
// on its last output line with what the database holds. executa() runs the tool and parses that
// line, alvo() points it at the test's suite, and metadesPesadas() counts weighed halves through
// the test's own connection. The load tests count before and after a run, the checker test reuses
// one journal over three runs, and the option tests need no suite at all. This date is used both
// to create the demo data and to count halves, so the two must stay the same.
const QDate kDia(2026, 12, 15);

// codigo stays -1 after a crash or a timeout, which no test accepts. json is an empty object when
// the last line is not a JSON object.
struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
    QJsonObject json;   // the last line
};

Execucao executa(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral(PLANT_LOAD_PATH), argumentos);
    Execucao e;
    // Also taken when the tool could not be started. The second wait lets the killed process end
    // before p is destroyed.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        e.erros = QStringLiteral("did not finish");
        return e;
    }
    e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    // Splitting empty output still gives one empty string, so last() is valid even when the tool
    // printed nothing.
    const QStringList linhas = e.saida.trimmed().split(u'\n');
    e.json = QJsonDocument::fromJson(linhas.last().toUtf8()).object();
    return e;
}

// The tool gets the very database the test has open, so its work can be counted from here.
QStringList alvo(const TestSuiteDb &t)
{
    return t.engine() == db::Engine::SQLite ? QStringList{QStringLiteral("--sqlite"), t.target().sqliteDir}
                                             : QStringList{QStringLiteral("--postgres"), t.target().pgConnInfo};
}

// COUNT of a column skips nulls, so each half with a weighing date counts once: three carcasses
// with half A dated and two of them with half B dated give 5. Runs on "Data_Base", which must be
// open.
int metadesPesadas()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(R.DATA_PESAGEM_BANDA_A) + COUNT(R.DATA_PESAGEM_BANDA_B)\n"
                            "  FROM VELKO_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :DIA"));
    q.paramByName(QStringLiteral("DIA")).setDate(kDia);
    q.open();
    return int(q.field(0).asInteger());
}

} // namespace

class TestPlantLoad : public QObject {
    Q_OBJECT
private slots:
    void runLeavesEveryHalfAsReported_data() { engineTable(); }
    void runLeavesEveryHalfAsReported();
    void serverRestartsLoseNothing();
    void checkerFindsPlantedFault_data();
    void checkerFindsPlantedFault();
    void badOptions_data();
    void badOptions();
    void helpNamesEveryOption();
};

// Three stations flat out on the same lots, with collisions, misread badges,
// occurrences and reversals: every invariant holds, and the halves weighed
// in the database are the ones registered less the ones reversed.
void TestPlantLoad::runLeavesEveryHalfAsReported()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    // The demo data may already contain weighed halves, so only the difference from this count
    // belongs to the run.
    const int antes = metadesPesadas();
    // Three stations with 12 halves each ask for 36. An interval of 0 keeps the stations competing
    // for the same lots, and the seed is fixed.
    const Execucao e = executa(alvo(t) + QStringList{"--stations", "3", "--halves", "12", "--interval-ms", "0",
                                                      "--pause-ms", "20", "--reversals", "20", "--collisions", "25",
                                                      "--misreads", "10", "--seed", "3"});
    QVERIFY2(e.codigo == 0, qPrintable(e.saida + e.erros));
    const QJsonObject &j = e.json;
    // A key missing from the summary reads as -1 and fails, so an absent counter is not taken for
    // zero faults.
    for (const char *chave : {"lost", "duplicates", "duplicate_ordinals", "stray_occurrences", "errors"})
        QVERIFY2(j.value(QLatin1String(chave)).toInt(-1) == 0, chave);
    QCOMPARE(j.value(QStringLiteral("stations")).toInt(), 3);
    // The bound of 30 leaves some room below the 36 asked for, while still ruling out a run that
    // did little.
    QVERIFY2(j.value(QStringLiteral("registered")).toInt() >= 30, qPrintable(e.saida));
    // Without any reversal or refusal, the zero counters above would say nothing about those
    // paths.
    QVERIFY2(j.value(QStringLiteral("reversed")).toInt() > 0, qPrintable(e.saida));
    QVERIFY2(j.value(QStringLiteral("refused")).toInt() > 0, qPrintable(e.saida));
    // A reversed half loses its weighing date: 36 registered and 4 reversed must add 32 to the
    // database count.
    QCOMPARE(metadesPesadas() - antes,
             j.value(QStringLiteral("registered")).toInt() - j.value(QStringLiteral("reversed")).toInt());
    // Checks that the timings are consistent with each other, not that they are fast, so the
    // result does not depend on the machine's speed.
    const double p50 = j.value(QStringLiteral("p50_ms")).toDouble();
    QVERIFY(p50 > 0);
    QVERIFY(p50 <= j.value(QStringLiteral("p95_ms")).toDouble());
    QVERIFY(j.value(QStringLiteral("p99_ms")).toDouble() <= j.value(QStringLiteral("max_ms")).toDouble());
    QVERIFY(j.value(QStringLiteral("lock_wait_max_ms")).toDouble() <= j.value(QStringLiteral("max_ms")).toDouble());
}

// Four stations at a line's pace while the suite's server restarts twice:
// every station goes on by itself, no half is lost or recorded twice, and
// each station's session is back soon after the server takes connections.
void TestPlantLoad::serverRestartsLoseNothing()
{
    VELKO_NEEDS_POSTGRES();
    QTemporaryDir pasta;
    // The order of declaration matters. Destruction runs backwards: t drops its database while the
    // server still runs, then the cluster stops, and only then is its folder removed.
    PrivateCluster cluster(pasta.filePath(QStringLiteral("pg")));
    // The connection string is empty when the cluster script failed; without this check
    // TestSuiteDb would fall back to the server VELKO_TEST_PG names.
    QVERIFY(!cluster.conninfo().isEmpty());
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Data_Base"), kDia, cluster.conninfo());
    const int antes = metadesPesadas();
    // The tool itself issues the restarts, through the same script that started the cluster. The
    // 400 ms interval stretches the run, where an interval of 0 could finish the work before the
    // restarts come.
    const Execucao e = executa(alvo(t) + QStringList{"--stations", "4", "--halves", "15", "--interval-ms", "400",
                                                      "--pause-ms", "20", "--reversals", "10", "--collisions", "10",
                                                      "--misreads", "0", "--seed", "5", "--outages", "2",
                                                      "--outage-command",
                                                      QStringLiteral("bash %1 restart %2")
                                                          .arg(QStringLiteral(VELKO_PG_CLUSTER_SCRIPT), cluster.folder())});
    QVERIFY2(e.codigo == 0, qPrintable(e.saida + e.erros));
    const QJsonObject &j = e.json;
    for (const char *chave : {"lost", "duplicates", "duplicate_ordinals", "stray_occurrences", "errors"})
        QVERIFY2(j.value(QLatin1String(chave)).toInt(-1) == 0, chave);
    QCOMPARE(j.value(QStringLiteral("outages")).toInt(), 2);
    // Every station saw both restarts (each lost its session and reopened it).
    QVERIFY2(j.value(QStringLiteral("station_outages")).toInt() >= 4, qPrintable(e.saida));
    // Four stations with 15 halves each ask for 60, so most of the work must get done in spite of
    // the restarts.
    QVERIFY2(j.value(QStringLiteral("registered")).toInt() >= 50, qPrintable(e.saida));
    t.database().reconnect();   // the restarts ended this test's session too
    // The database is compared with the tool's own totals, so a half committed just as the server
    // went down must be counted once on both sides.
    QCOMPARE(metadesPesadas() - antes,
             j.value(QStringLiteral("registered")).toInt() - j.value(QStringLiteral("reversed")).toInt());
    // Logged and not checked: how long a reconnection takes depends on the machine.
    qInfo("reconnect_max_ms %.1f, without_server_max_ms %.1f", j.value(QStringLiteral("reconnect_max_ms")).toDouble(),
          j.value(QStringLiteral("without_server_max_ms")).toDouble());
}

// Each row pairs a fault with the summary counter that must notice it. Clearing half B of record
// 24 makes a journaled half lost; copying the CARCACA1 of record 24 to record 25 makes a duplicate
// ordinal; an occurrence on record 30 lies outside the weighed records 24 to 27. The record ids
// depend on the demo data and on the run the test makes, so a change to either can require new ids
// here.
void TestPlantLoad::checkerFindsPlantedFault_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("chave");
    // One station weighs carcasses 24 to 27, both halves, in lot 1.
    const QList<std::tuple<const char *, const char *, const char *>> falhas{
        {"half removed",
         "UPDATE VELKO_PEC.REGISTRO_ABATE SET DATA_PESAGEM_BANDA_B = NULL, CLASSIFICADO_BANDA_B = 0,\n"
         "       CLASSIFICADO_DIF_BANDA_B = NULL WHERE ID_REGISTRO_ABATE = 24",
         "lost"},
        {"duplicate ordinal",
         "UPDATE VELKO_PEC.CARCACA_PESAGEM SET CARCACA1 =\n"
         "       (SELECT C.CARCACA1 FROM VELKO_PEC.CARCACA_PESAGEM C JOIN VELKO_PEC.REGISTRO_ABATE R\n"
         "           ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 24)\n"
         " WHERE ID_CARCACA_PESAGEM = (SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE\n"
         "                              WHERE ID_REGISTRO_ABATE = 25)",
         "duplicate_ordinals"},
        {"occurrence on a half not weighed",
         "INSERT INTO VELKO_PEC.REGISTRO_ABATE_OCORRENCIA\n"
         "  (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (9001, 30, 1, 'A')",
         "stray_occurrences"},
    };
    // Three faults on two engines give six rows, with names such as "sqlite half removed".
    for (db::Engine e : engines())
        for (const auto &[nome, falha, chave] : falhas)
            QTest::addRow("%s %s", qPrintable(engineName(e)), nome) << int(e) << falha << chave;
}

// A clean run is checked clean again; after one fault planted in the
// database, the checker counts exactly that fault and fails.
void TestPlantLoad::checkerFindsPlantedFault()
{
    VELKO_FETCH_ENGINE();
    QFETCH(QString, falha);
    QFETCH(QString, chave);
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    QTemporaryDir tmp;
    // The journal is the record of what the stations reported, kept outside the database, so a
    // fault planted there cannot alter it. All three runs must get the same path.
    const QStringList diario{QStringLiteral("--journal"), tmp.filePath(QStringLiteral("run.journal"))};
    // One station with no reversals, collisions or misreads makes the weighed records predictable:
    // 8 halves are the four carcasses the planted statements rely on.
    const Execucao limpa = executa(alvo(t) + diario
                                   + QStringList{"--stations", "1", "--halves", "8", "--pause-ms", "0", "--reversals",
                                                 "0", "--collisions", "0", "--misreads", "0"});
    QVERIFY2(limpa.codigo == 0, qPrintable(limpa.saida + limpa.erros));
    QCOMPARE(limpa.json.value(QStringLiteral("registered")).toInt(), 8);
    const Execucao deNovo = executa(alvo(t) + diario + QStringList{"--check-only"});
    QVERIFY2(deNovo.codigo == 0, qPrintable(deNovo.saida + deNovo.erros));
    // The counter must be 0 before the fault, so that the 1 found later can come only from the
    // planted statement.
    QCOMPARE(deNovo.json.value(chave).toInt(-1), 0);

    // Goes through the test's own connection, so the tool and its journal learn nothing of the
    // change.
    execSql(falha);
    const Execucao verificada = executa(alvo(t) + diario + QStringList{"--check-only"});
    // Exactly 1, the code for a failed check; bad options give 2, and a crash or timeout gives -1.
    QVERIFY2(verificada.codigo == 1, qPrintable(verificada.saida + verificada.erros));
    QCOMPARE(verificada.json.value(chave).toInt(-1), 1);
    // Still 8 even in the rows where a half was removed from the database, because this total is
    // what was reported and not what was found.
    QCOMPARE(verificada.json.value(QStringLiteral("registered")).toInt(), 8);
}

// Each row holds the arguments and a fragment the error output must contain, either the option at
// fault or the value refused. DIR stands for a folder that does not exist yet.
void TestPlantLoad::badOptions_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("no suite") << QStringList{"--stations", "2"} << "--sqlite";
    QTest::newRow("two suites") << QStringList{"--sqlite", "DIR", "--postgres", "dbname=x"} << "--sqlite";
    QTest::newRow("no station") << QStringList{"--sqlite", "DIR", "--stations", "0"} << "--stations";
    QTest::newRow("halves not a number") << QStringList{"--sqlite", "DIR", "--halves", "ten"} << "ten";
    QTest::newRow("percentage over 100") << QStringList{"--sqlite", "DIR", "--reversals", "101"} << "--reversals";
    QTest::newRow("bad date") << QStringList{"--sqlite", "DIR", "--date", "15/12/2026"} << "15/12/2026";
    QTest::newRow("unknown option") << QStringList{"--sqlite", "DIR", "--fast"} << "fast";
    QTest::newRow("extra argument") << QStringList{"--sqlite", "DIR", "now"} << "now";
    QTest::newRow("check without journal") << QStringList{"--sqlite", "DIR", "--check-only"} << "--journal";
}

// Refused at once with exit code 2 and the reason, before any suite is made.
void TestPlantLoad::badOptions()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, motivo);
    QTemporaryDir tmp;
    const QString pasta = tmp.filePath(QStringLiteral("suite"));
    // Replaces DIR wherever it occurs in an argument; the row without it, "no suite", runs as
    // written.
    argumentos.replaceInStrings(QStringLiteral("DIR"), pasta);
    const Execucao e = executa(argumentos);
    QCOMPARE(e.codigo, 2);
    QVERIFY2(e.erros.contains(motivo), qPrintable(e.erros));
    // The folder itself must be absent, not merely empty: options are refused before anything is
    // written to disk.
    QVERIFY(!QFileInfo::exists(pasta));
}

// Help must work without a suite, exit with 0 and go to standard output. The list also covers two
// summary keys and the text on exit code 1. It is kept by hand, so a new option is checked only
// once it is added here.
void TestPlantLoad::helpNamesEveryOption()
{
    const Execucao e = executa({QStringLiteral("--help")});
    QCOMPARE(e.codigo, 0);
    for (const char *opcao : {"--sqlite", "--postgres", "--stations", "--halves", "--interval-ms", "--pause-ms",
                              "--reversals", "--collisions", "--misreads", "--seed", "--date", "--journal",
                              "--check-only", "--timeout-s", "--outage-command", "--outages", "lock_wait_max_ms",
                              "reconnect_max_ms", "Exit code 1"})
        QVERIFY2(e.saida.contains(QLatin1String(opcao)), opcao);
}

// Runs with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestPlantLoad)
#include "test_plant_load.moc"
