// A station process killed (SIGKILL) at random moments while it registers
// and reverses weighings: every registration and every reversal is found
// either whole or not at all, on both engines. VELKO_KILL_ROUNDS sets the
// number of kills per engine (default 12); VELKO_KILL_SEED repeats a run.
#include "ConsistenciaCarcacas.h"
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
using testing_support::inconsistencias;
using testing_support::valor;

namespace {

const QDate kDia = QDate::currentDate().addDays(-1);
const int kPrimeira = 100;
const int kQuantas = 24;
const QString kTerminal = QStringLiteral("ESTACAO-INTERROMPIDA");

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
        const QStringList falhas = inconsistencias(kPrimeira, kQuantas, kTerminal);
        QVERIFY2(falhas.isEmpty(), qPrintable(QStringLiteral("seed %1, kill %2:\n").arg(semente).arg(rodada + 1)
                                              + falhas.join(u'\n')));
    }
    // The children got work done between the kills (how much depends on the machine's load).
    QVERIFY2(operacoes > 0, qPrintable(QString::number(operacoes)));
    qInfo("%d operations in %d kills", operacoes, rodadas);
}

QTEST_GUILESS_MAIN(TestProcessoInterrompido)
#include "test_processo_interrompido.moc"
