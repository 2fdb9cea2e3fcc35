// A station process killed (SIGKILL) at random moments while it registers
// and reverses weighings: every registration and every reversal is found
// either whole or not at all, on both engines. VELKO_KILL_ROUNDS sets the
// number of kills per engine (default 12); VELKO_KILL_SEED repeats a run.
#include "EstacaoDb.h"
#include "TestSuiteDb.h"
#include "db/Query.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/types.h>

using testing_support::TestSuiteDb;
using testing_support::valor;

namespace {

const QDate kDia = QDate::currentDate().addDays(-1);
const int kPrimeira = 100;
const int kQuantas = 24;
const QString kTerminal = QStringLiteral("ESTACAO-INTERROMPIDA");

// Every inconsistency of the carcasses the child works on, one line each.
QStringList inconsistencias()
{
    QStringList falhas;
    db::Query q;
    q.setSql(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NULL THEN 0 ELSE 1 END AS A,\n"
        "       CASE WHEN R.DATA_PESAGEM_BANDA_B IS NULL THEN 0 ELSE 1 END AS B,\n"
        "       COALESCE(R.CLASSIFICADO, 0) AS CA, COALESCE(R.CLASSIFICADO_DIF, 0) AS CDA,\n"
        "       COALESCE(R.CLASSIFICADO_BANDA_B, 0) AS CB, COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) AS CDB,\n"
        "       CASE WHEN C.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS TEM_PESAGEM,\n"
        "       CASE WHEN R.ID_CARCACA_PESAGEM IS NULL THEN 0 ELSE 1 END AS APONTA,\n"
        "       COALESCE(C.PESO1, 0) AS PESO1, COALESCE(C.PESO2, 0) AS PESO2,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_DIF D WHERE D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE) AS DIFS,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
        "         WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND O.BANDA = 'A') AS OCA,\n"
        "       (SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA O\n"
        "         WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND O.BANDA = 'B') AS OCB\n"
        "  FROM VELKO_PEC.REGISTRO_ABATE R\n"
        "  LEFT JOIN VELKO_PEC.CARCACA_PESAGEM C ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
        " WHERE R.ID_REGISTRO_ABATE BETWEEN :P AND :U\n"
        " ORDER BY R.ID_REGISTRO_ABATE"));
    q.paramByName(QStringLiteral("P")).setInteger(kPrimeira);
    q.paramByName(QStringLiteral("U")).setInteger(kPrimeira + kQuantas - 1);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        auto n = [&q](const char *c) { return q.fieldByName(QLatin1String(c)).asFloat(); };
        const bool a = n("A") == 1, b = n("B") == 1;
        const QString id = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asString();
        auto exige = [&](bool condicao, const char *o_que) {
            if (!condicao)
                falhas << QStringLiteral("carcaça %1 (A=%2 B=%3): %4").arg(id).arg(a).arg(b).arg(QLatin1String(o_que));
        };
        exige((n("CA") == 1) == a && (n("CDA") == 1) == a, "classificação da banda A");
        exige((n("CB") == 1) == b && (n("CDB") == 1) == b, "classificação da banda B");
        exige((n("TEM_PESAGEM") == 1) == (a || b) && (n("APONTA") == 1) == (a || b), "linha de pesagem");
        exige(!(a || b) || ((n("PESO1") > 0) == a && (n("PESO2") > 0) == b), "pesos da linha de pesagem");
        exige(n("DIFS") == ((a || b) ? 1 : 0), "registro DIF");
        exige((n("OCA") > 0) == a && (n("OCB") > 0) == b, "ocorrências");
    }
    if (q.recordCount() != kQuantas)
        falhas << QStringLiteral("%1 carcaças lidas").arg(q.recordCount());
    const int orfas = valor(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.CARCACA_PESAGEM C WHERE C.NOME_TERMINAL = :T "
                                           "AND NOT EXISTS (SELECT 1 FROM VELKO_PEC.REGISTRO_ABATE R "
                                           "WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM)"),
                            {kTerminal})
                          .toInt();
    if (orfas)
        falhas << QStringLiteral("%1 linhas de pesagem sem carcaça").arg(orfas);
    const int soltas =
        valor(QStringLiteral("SELECT COUNT(*) FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IS NULL"))
            .toInt();
    if (soltas)
        falhas << QStringLiteral("%1 ocorrências sem carcaça").arg(soltas);
    return falhas;
}

} // namespace

class TestProcessoInterrompido : public QObject {
    Q_OBJECT
private slots:
    void tudoOuNada_data() { testing_support::engineTable(); }
    void tudoOuNada();
};

void TestProcessoInterrompido::tudoOuNada()
{
    VELKO_FETCH_ENGINE();
    TestSuiteDb t(dbEngine, true, QStringLiteral("Data_Base"), kDia);
    const int rodadas = qEnvironmentVariableIsSet("VELKO_KILL_ROUNDS") ? qEnvironmentVariableIntValue("VELKO_KILL_ROUNDS")
                                                                      : 12;
    const quint32 semente = qEnvironmentVariableIsSet("VELKO_KILL_SEED")
                                ? quint32(qEnvironmentVariableIntValue("VELKO_KILL_SEED"))
                                : QRandomGenerator::global()->generate();
    qInfo("seed %u", semente);
    QRandomGenerator sorteio(semente);
    const QString alvo = dbEngine == db::Engine::SQLite ? t.target().sqliteDir : t.target().pgConnInfo;
    int operacoes = 0;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        QProcess filho;
        filho.setProcessChannelMode(QProcess::SeparateChannels);
        filho.start(QStringLiteral(VELKO_ESTACAO_FILHO),
                    {testing_support::engineName(dbEngine), alvo, kDia.toString(Qt::ISODate), QString::number(kPrimeira),
                     QString::number(kQuantas), kTerminal, QString::number(sorteio.generate())});
        QVERIFY2(filho.waitForStarted(10000), qPrintable(filho.errorString()));
        QByteArray saida;
        QElapsedTimer espera;
        espera.start();
        while (!saida.contains("pronto\n") && !saida.contains("erro") && espera.elapsed() < 60000) {
            filho.waitForReadyRead(1000);
            saida += filho.readAllStandardOutput();
        }
        QVERIFY2(saida.contains("pronto\n"), saida.constData());
        // The child works on its own; it dies at a moment of its work chosen at random.
        QThread::msleep(30 + sorteio.bounded(400));
        ::kill(pid_t(filho.processId()), SIGKILL);
        QVERIFY(filho.waitForFinished(10000));
        saida += filho.readAllStandardOutput();
        QVERIFY2(!saida.contains("erro"), saida.constData());
        operacoes += int(saida.count("ok\n"));
        const QStringList falhas = inconsistencias();
        QVERIFY2(falhas.isEmpty(), qPrintable(QStringLiteral("seed %1, kill %2:\n").arg(semente).arg(rodada + 1)
                                              + falhas.join(u'\n')));
    }
    // The children got work done between the kills (how much depends on the machine's load).
    QVERIFY2(operacoes > 0, qPrintable(QString::number(operacoes)));
    qInfo("%d operations in %d kills", operacoes, rodadas);
}

QTEST_GUILESS_MAIN(TestProcessoInterrompido)
#include "test_processo_interrompido.moc"
