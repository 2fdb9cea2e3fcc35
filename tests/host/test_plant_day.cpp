#include "PrivateCluster.h"
#include "TestSuiteDb.h"
#include "db/Query.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QTest>

using testing_support::TestSuiteDb;

// The main job's scripted plant day, run by the real host on a demo suite
// with every simulator: what its summary claims is checked against the
// database and the simulators' own records.
class TestPlantDay : public QObject {
    Q_OBJECT
private slots:
    void scriptedDay_data() { testing_support::engineTable(); }
    void scriptedDay();
    void suiteServerRestarted();
};

namespace {

// Halves the station has recorded as weighed at the DIF, over the whole suite.
qint64 metadesPesadas(const QString &alias)
{
    db::Query q(alias);
    q.setSql("SELECT SUM(COALESCE(CLASSIFICADO_DIF, 0)) + SUM(COALESCE(CLASSIFICADO_DIF_BANDA_B, 0)) AS N "
             "FROM VELKO_PEC.REGISTRO_ABATE");
    q.open();
    return q.fieldByName("N").asInteger();
}

// Requests the service simulator recorded for anything but its logins.
int relatoriosGravados(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        const QString caminho = o.value("path").toString();
        if (caminho.contains("/Ecotrace/") && !caminho.endsWith("/Autenticacao"))
            ++n;
    }
    return n;
}

// The integration log: deliveries, and the reports it shows as failed and never delivered.
std::pair<int, QSet<QString>> relatoriosNoLog(const QString &alias)
{
    db::Query q(alias);
    q.setSql("SELECT IDENTIFICADOR, SITUACAO FROM VELKO_MAT.INTEGRACAO_LOG");
    q.open();
    int entregues = 0;
    QSet<QString> falhos, ok;
    for (; !q.eof(); q.next()) {
        const QString id = q.fieldByName("IDENTIFICADOR").asString();
        if (q.fieldByName("SITUACAO").asString() == "Executada") {
            ++entregues;
            ok << id;
        } else {
            falhos << id;
        }
    }
    return {entregues, falhos - ok};
}

} // namespace

void TestPlantDay::scriptedDay()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Fixture"));
    const qint64 antes = metadesPesadas(QStringLiteral("Fixture"));
    QTemporaryDir pasta;
    const QString planta = pasta.filePath("plant");
    QStringList args{"--module", MODULE_LIB, "--tools", TOOLS_DIR, "--simulators", planta, "--scripted", "--carcasses", "5"};
    if (dbEngine == db::Engine::SQLite)
        args << "--sqlite" << t.target().sqliteDir;
    else
        args << "--postgres" << t.target().pgConnInfo;

    QProcess host;
    host.setProcessChannelMode(QProcess::SeparateChannels);
    host.start(HOST_BIN, args);
    // The day tells its progress as it goes: the first carcass's line comes
    // while the host still runs.
    QByteArray saida;
    bool primeiraDurante = false;
    const QDeadlineTimer limite(600000);
    while (host.state() != QProcess::NotRunning && !limite.hasExpired()) {
        host.waitForReadyRead(500);
        saida += host.readAllStandardOutput();
        primeiraDurante = primeiraDurante || (saida.contains("carcass 1/5 ") && host.state() == QProcess::Running);
    }
    QCOMPARE(host.state(), QProcess::NotRunning);
    saida += host.readAllStandardOutput();
    const QString out = QString::fromUtf8(saida);
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(out.contains("plant day done"), qPrintable(out));

    // One line per carcass: badge, both halves' net weights (the script
    // places half B 4 kg lighter), the fourth's half B reversed, the third's
    // two reports failed while the service was down.
    const QRegularExpression linha(QStringLiteral(
        R"(^carcass (\d)/5 badge (\S+): A (\d+\.\d) kg, B (\d+\.\d) kg( \(reversed\))?; labels printed so far (\d+); reports delivered (\d+), failed (\d+)$)"));
    int carcacas = 0;
    for (const QString &l : out.split(u'\n')) {
        const QRegularExpressionMatch m = linha.match(l);
        if (!m.hasMatch())
            continue;
        ++carcacas;
        QCOMPARE(m.captured(1).toInt(), carcacas);
        QCOMPARE(m.captured(3).toDouble() - m.captured(4).toDouble(), 4.0);
        QCOMPARE(!m.captured(5).isEmpty(), carcacas == 4);
        QVERIFY2(m.captured(7).toInt() == (carcacas == 3 ? 0 : 2), qPrintable(l));
        QVERIFY2(m.captured(8).toInt() == (carcacas == 3 ? 2 : 0), qPrintable(l));
    }
    QVERIFY2(carcacas == 5, qPrintable(out));
    QVERIFY(primeiraDurante);
    QVERIFY(out.indexOf("carcass 5/5 ") < out.indexOf("plant day done"));

    QFile json(planta + "/summary.json");
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject resumo = QJsonDocument::fromJson(json.readAll()).object();
    QVERIFY2(resumo.value("errors").toArray().isEmpty(), qPrintable(out));

    // Five carcasses, both halves; the fourth's second half reversed
    // afterwards, and the fifth weighed after the reversal.
    QCOMPARE(resumo.value("halvesReversed").toInt(), 1);
    QCOMPARE(resumo.value("halvesRegistered").toInt(), 9);
    QCOMPARE(metadesPesadas(QStringLiteral("Fixture")) - antes, qint64(resumo.value("halvesRegistered").toInt()));

    // Labels: what the printer received, one per weighing (the demo company
    // prints every half's label; the reversed one had been printed before),
    // and at the end the operator's reprint of the last: the same label again.
    QFile etiquetas(planta + "/labels.zpl");
    QVERIFY(etiquetas.open(QIODevice::ReadOnly));
    const QByteArray zpl = etiquetas.readAll();
    const int impressas = int(zpl.count("^XA"));
    QCOMPARE(resumo.value("labelsPrinted").toInt(), impressas);
    QCOMPARE(resumo.value("labelsReprinted").toInt(), 1);
    QCOMPARE(impressas, 5 * 2 + 1);
    {
        QList<QByteArray> rotulos;
        for (qsizetype i = zpl.indexOf("^XA"); i >= 0;) {
            const qsizetype fim = zpl.indexOf("^XZ", i);
            QVERIFY(fim > i);
            rotulos << zpl.mid(i, fim + 3 - i);
            i = zpl.indexOf("^XA", fim);
        }
        QCOMPARE(rotulos.size(), impressas);
        QCOMPARE(rotulos.last(), rotulos[rotulos.size() - 2]);
    }
    QVERIFY2(out.contains("label reprinted"), qPrintable(out));

    // Reports: every half weighed is reported and delivered; the two of the
    // carcass weighed while the service was down failed, waited and were sent
    // again once, at the end. What was delivered is what the service recorded.
    const int enviados = relatoriosGravados(planta + "/service-requests.jsonl");
    QCOMPARE(resumo.value("reportsSent").toInt(), enviados);
    const auto [entregues, falhos] = relatoriosNoLog(QStringLiteral("Fixture"));
    QCOMPARE(entregues, enviados);
    QCOMPARE(resumo.value("reportsFailed").toInt(), falhos.size());
    QVERIFY2(falhos.isEmpty(), qPrintable(QStringList(falhos.values()).join(u'|')));
    QCOMPARE(resumo.value("reportsResent").toInt(), 2);
    // Three requests per carcass (half 1 with half A, halves 1 and 2 with
    // half B), the outage's two halves sent again: each half's report accepted once,
    // never twice after a delivery.
    QCOMPARE(enviados, 5 * 3 - 3 + 2);
    QVERIFY2(out.contains("reports sent again: 2 accepted, 0 still failed"), qPrintable(out));
    QSet<QString> metades;
    {
        db::Query q(QStringLiteral("Fixture"));
        q.setSql("SELECT DISTINCT IDENTIFICADOR FROM VELKO_MAT.INTEGRACAO_LOG");
        q.open();
        for (; !q.eof(); q.next())
            metades << q.fieldByName("IDENTIFICADOR").asString();
    }
    QCOMPARE(metades.size(), 5 * 2);

    // The station in the middle of the day.
    const QImage tela(planta + "/station.png");
    QVERIFY(!tela.isNull());
    QVERIFY(tela.width() > 300 && tela.height() > 200);
}

// The day on PostgreSQL with the suite's server restarted as a half goes on
// the scale: the host and its station stay up, the day ends with its
// summary and no error, says how long the station was without the server,
// and the suite holds every half the summary counts, each once.
void TestPlantDay::suiteServerRestarted()
{
    VELKO_NEEDS_POSTGRES();
    QTemporaryDir pasta;
    testing_support::PrivateCluster cluster(pasta.filePath("pg"));
    QVERIFY(!cluster.conninfo().isEmpty());
    TestSuiteDb t(db::Engine::PostgreSQL, true, QStringLiteral("Fixture"), {}, cluster.conninfo());
    const qint64 antes = metadesPesadas(QStringLiteral("Fixture"));
    const QString planta = pasta.filePath("plant");
    const QString reinicio = QStringLiteral("bash %1 restart %2").arg(QStringLiteral(VELKO_PG_CLUSTER_SCRIPT), cluster.folder());
    QProcess host;
    host.start(HOST_BIN, {"--module", MODULE_LIB, "--tools", TOOLS_DIR, "--simulators", planta, "--scripted",
                          "--carcasses", "5", "--postgres", t.target().pgConnInfo, "--suite-outage", reinicio});
    QVERIFY(host.waitForFinished(600000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(out.contains("plant day done"), qPrintable(out));
    QVERIFY2(!err.contains("Ex_F_PesagemDIF"), qPrintable(err));

    QFile json(planta + "/summary.json");
    QVERIFY(json.open(QIODevice::ReadOnly));
    const QJsonObject resumo = QJsonDocument::fromJson(json.readAll()).object();
    QVERIFY2(resumo.value("errors").toArray().isEmpty(), qPrintable(out));
    QVERIFY2(resumo.value("suiteOutages").toInt() >= 1, qPrintable(out));
    QVERIFY(resumo.value("suiteDownMs").toInteger() > 0);
    QCOMPARE(resumo.value("halvesRegistered").toInt(), 9);
    QCOMPARE(resumo.value("halvesInDatabase").toInt(), 9);
    QVERIFY2(out.contains(QRegularExpression("suite server lost: [1-9]\\d* time\\(s\\), [1-9]\\d* ms without it; "
                                             "halves in the database: 9")),
             qPrintable(out));
    // Seen from outside the host (the restart ended this test's session too):
    // each half once, each half's label printed once, and the operator's
    // reprint of the last at the end of the day.
    t.database().reconnect();
    QCOMPARE(metadesPesadas(QStringLiteral("Fixture")) - antes, qint64(9));
    QFile etiquetas(planta + "/labels.zpl");
    QVERIFY(etiquetas.open(QIODevice::ReadOnly));
    QCOMPARE(resumo.value("labelsReprinted").toInt(), 1);
    QCOMPARE(int(etiquetas.readAll().count("^XA")), 5 * 2 + 1);
}

QTEST_MAIN(TestPlantDay)
#include "test_plant_day.moc"
