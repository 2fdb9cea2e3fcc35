// From starting pesagem-host to its station shown (the host's line "screens
// shown: 1"), per engine, against the floor: a bare Qt Widgets window started
// and timed the same way, alternating with the host in the same iterations.
// The goal is a ratio of at most 1.5. The counter before_module_ms is the part
// spent before the module was loaded (the host's line "loaded ...").
#include "BenchEngines.h"
#include "BenchMain.h"
#include "TestSuiteDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

struct Marcas {
    double carregadoMs = -1;  // "loaded ..." seen
    double mostradoMs = -1;   // "screens shown: 1" seen
};

// Starts the program and times its lines until the shown one; waits for its end.
bool cronometra(const QString &programa, const QStringList &args, Marcas &m, QString &erro)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer relogio;
    relogio.start();
    p.start(programa, args);
    QByteArray linhas;
    while (m.mostradoMs < 0) {
        if (!p.waitForReadyRead(60000))
            break;
        linhas += p.readAllStandardOutput();
        const double agora = relogio.nsecsElapsed() / 1e6;
        if (m.carregadoMs < 0 && (linhas.startsWith("loaded ") || linhas.contains("\nloaded ")))
            m.carregadoMs = agora;
        if (linhas.contains("screens shown: 1"))
            m.mostradoMs = agora;
    }
    p.waitForFinished(60000);
    if (m.mostradoMs < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        erro = QString::fromUtf8(linhas + p.readAllStandardOutput() + p.readAllStandardError());
        return false;
    }
    return true;
}

void BM_InicioHost(benchmark::State &state)
{
    const auto engine = static_cast<db::Engine>(state.range(0));
    testing_support::TestSuiteDb t(engine, true, QStringLiteral("Fixture"), QDate::currentDate());
    QStringList args{QStringLiteral("--module"), QStringLiteral(MODULE_LIB), QStringLiteral("--close-after"),
                     QStringLiteral("1")};
    if (engine == db::Engine::SQLite)
        args << QStringLiteral("--sqlite") << t.target().sqliteDir;
    else
        args << QStringLiteral("--postgres") << t.target().pgConnInfo;
    // One start of each before timing: the files are in the page cache for both.
    Marcas aquece;
    QString erro;
    if (!cronometra(QStringLiteral(HOST_BIN), args, aquece, erro)
        || !cronometra(QStringLiteral(JANELA_NUA_BIN), {}, aquece, erro)) {
        state.SkipWithError(qPrintable(erro));
        return;
    }
    double host = 0, piso = 0, antesDoModulo = 0;
    for (auto _ : state) {
        Marcas janela, estacao;
        if (!cronometra(QStringLiteral(JANELA_NUA_BIN), {}, janela, erro)
            || !cronometra(QStringLiteral(HOST_BIN), args, estacao, erro)) {
            state.SkipWithError(qPrintable(erro));
            return;
        }
        piso += janela.mostradoMs;
        host += estacao.mostradoMs;
        antesDoModulo += estacao.carregadoMs;
        state.SetIterationTime(estacao.mostradoMs / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["floor_ms"] = piso / n;
    state.counters["before_module_ms"] = antesDoModulo / n;
    state.counters["ratio"] = host / piso;
}

BENCHMARK(BM_InicioHost)->Apply(bench_support::engines)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench_support::run<QCoreApplication>(argc, argv);
}
