// Label printing speed on the embedded engine: one carcass label filled from
// its layout and written to a printer device, against a floor that only
// replaces the two placeholders and writes the same bytes; and the label
// generator's rate to a printer device and to a socket printer behind a raw queue of the project's
// private print spooler (scripts/cups-server.sh).
#include "EtiquetasDb.h"
#include "ServidorImpressao.h"

#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TParametrosEtiqueta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

const QString kSql = QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO, :ID_CARCACA_PESAGEM AS ID FROM DUAL");
const QString kModelo = QStringLiteral("^XA^CI28^FO50,50^A0N,40,40^FD<<CRACHA>>^FS^FO50,100^A0N,30,30^FD<<LADO>>^FS"
                                       "^FO50,150^BCN,80,Y,N,N^FD<<ID>>^FS^XZ");

std::unique_ptr<testing_support::EtiquetasDb> g_suite;
QTemporaryDir *g_pasta = nullptr;

void preparaSuite()
{
    if (g_suite)
        return;
    g_suite = std::make_unique<testing_support::EtiquetasDb>(db::Engine::SQLite);
    g_suite->insereLayout(12, kSql, kModelo);
    g_suite->defineResolucao(QStringLiteral("1"));
}

QString destino()
{
    return g_pasta->filePath(QStringLiteral("lp0"));
}

// The station's carcass label job, n labels to porta.
labels::TEtiqueta tarefaCarcaca(int n, const QString &porta)
{
    labels::TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = n;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.cracha = QStringLiteral("0417");
    e.banda = 1;
    e.idCarcacaPesagem = 501.0;
    e.idLayoutImpressao = 12;
    e.portaImpressora = porta;
    return e;
}

// Starts the job and runs the event loop until it has ended.
void executaTarefa(const labels::TEtiqueta &e)
{
    labels::TGeraEtiquetaTesteira::CriarEtq(e, false);
    while (labels::TGeraEtiquetaTesteira::jobsEmAndamento() > 0)
        QTest::qWait(1);
}

void BM_EtiquetaZPL_Carcaca(benchmark::State &state)
{
    preparaSuite();
    for (auto _ : state) {
        labels::TParametrosEtiquetaList lista;
        lista.Add(QStringLiteral("CRACHA"), labels::ftString, QStringLiteral("0417"));
        lista.Add(QStringLiteral("BANDA"), labels::ftInteger, 2);
        lista.Add(QStringLiteral("ID_CARCACA_PESAGEM"), labels::ftFloat, 501.0);
        benchmark::DoNotOptimize(lista.ImprimeEtiquetaZPL(destino(), QString(), QString(), 12));
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor: the template already in memory, two replacements, one write.
void BM_Piso_SubstituiEGrava(benchmark::State &state)
{
    for (auto _ : state) {
        QString texto = kModelo;
        texto.replace(QStringLiteral("<<CRACHA>>"), QStringLiteral("0417"));
        texto.replace(QStringLiteral("<<LADO>>"), QStringLiteral("Banda 2"));
        texto.replace(QStringLiteral("<<ID>>"), QStringLiteral("501"));
        QFile f(destino());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        f.write(texto.toUtf8() + "\r\n");
    }
    state.SetItemsProcessed(state.iterations());
}

// One job of N labels through the generator to GENERIC: the rate at which
// the generator hands labels over to the spooler, and the rate at which they
// reach the printer (counted by their ^XZ, however many spooler jobs carry them).
void BM_Gerador_ImpressoraSocket(benchmark::State &state)
{
    preparaSuite();
    testing_support::EscalonadorCups cups;
    testing_support::ImpressoraSocket impressora;
    if (!cups.ativo() || !cups.adicionaFila(QStringLiteral("Zebra_Generic"), impressora.uri())) {
        state.SkipWithError("print spooler not available");
        return;
    }
    const int n = int(state.range(0));
    const labels::TEtiqueta e = tarefaCarcaca(n, QStringLiteral("GENERIC"));
    // The queue's first job pays the printer connection's start; not measured.
    labels::TGeraEtiquetaTesteira::CriarEtq(e, false);
    impressora.esperaEtiquetas(n, 120000);
    double entregueSeg = 0;
    int rodadas = 0;
    for (auto _ : state) {
        const int antes = impressora.etiquetas();
        QElapsedTimer relogio;
        relogio.start();
        executaTarefa(e);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        if (!impressora.esperaEtiquetas(antes + n, 120000)) {
            state.SkipWithError("labels did not reach the printer");
            return;
        }
        entregueSeg += relogio.nsecsElapsed() / 1e9;
        ++rodadas;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["delivered_labels_per_s"] = rodadas * n / entregueSeg;
    state.counters["printer_connections"] = double(impressora.trabalhos().size());
}

// The same job written to a printer device: the generator's own pace.
void BM_Gerador_Dispositivo(benchmark::State &state)
{
    preparaSuite();
    const labels::TEtiqueta e = tarefaCarcaca(int(state.range(0)), destino());
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        executaTarefa(e);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_EtiquetaZPL_Carcaca)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Piso_SubstituiEGrava)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gerador_Dispositivo)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gerador_ImpressoraSocket)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    g_pasta = &pasta;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_suite.reset();
    return 0;
}
