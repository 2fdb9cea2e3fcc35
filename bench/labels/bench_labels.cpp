// Label printing speed on the embedded engine: one carcass label filled from
// its layout and written to a printer device, against a floor that only
// replaces the two placeholders and writes the same bytes; and the label
// generator's rate to a printer device and to a socket printer behind a raw
// queue of the project's private print spooler (scripts/cups-server.sh), each
// against a floor measured in the same run: the same bytes written label by
// label to the device (goal: at least 1,000 labels/s from the generator), and
// the same bytes sent as one raw spooler job (goal: "ratio_to_raw_job" of at
// least 1/3). The benchmark waits for a job in a real event loop, as the
// station's screen does.
#include "DispositivoFifo.h"
#include "EtiquetasDb.h"
#include "ServidorImpressao.h"

#include "labels/SpoolerCups.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TParametrosEtiqueta.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cups/cups.h>

namespace {

const QString kSql = QStringLiteral("SELECT :CRACHA AS CRACHA, 'Banda ' || :BANDA AS LADO, :ID_CARCACA_PESAGEM AS ID FROM DUAL");
const QString kModelo = QStringLiteral("^XA^CI28^FO50,50^A0N,40,40^FD<<CRACHA>>^FS^FO50,100^A0N,30,30^FD<<LADO>>^FS"
                                       "^FO50,150^BCN,80,Y,N,N^FD<<ID>>^FS^XZ");

std::unique_ptr<testing_support::EtiquetasDb> g_suite;
testing_support::DispositivoFifo *g_dispositivo = nullptr;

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
    return g_dispositivo->caminho();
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

// Starts the job and runs the event loop until it has ended. The loop sleeps
// until the job posts something (a screen update, its end) and looks at the
// job count only when it has nothing left to do: no polling interval.
void executaTarefa(const labels::TEtiqueta &e)
{
    labels::TGeraEtiquetaTesteira::CriarEtq(e, false);
    QEventLoop laco;
    const auto conexao = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                          &laco, [&laco] {
                                              if (labels::TGeraEtiquetaTesteira::jobsEmAndamento() == 0)
                                                  laco.quit();
                                          });
    if (labels::TGeraEtiquetaTesteira::jobsEmAndamento() > 0)
        laco.exec();
    QObject::disconnect(conexao);
}

// The bytes of one label of tarefaCarcaca, as the generator makes them.
QByteArray etiquetaCarcaca()
{
    QString texto = kModelo;
    texto.replace(QStringLiteral("<<CRACHA>>"), QStringLiteral("0417"));
    texto.replace(QStringLiteral("<<LADO>>"), QStringLiteral("Banda 1"));
    texto.replace(QStringLiteral("<<ID>>"), QStringLiteral("501"));
    return texto.toUtf8();
}

// One label written to the device the way the generator writes it.
void gravaNoDispositivo(const QByteArray &dados)
{
    QFile f(destino());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    f.write(dados);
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
        gravaNoDispositivo(texto.toUtf8() + "\r\n");
    }
    g_dispositivo->limpa();
    state.SetItemsProcessed(state.iterations());
}

// One job of N labels through the generator to GENERIC: the rate at which
// the generator hands labels over to the spooler, and the rate at which they
// reach the printer (counted by their ^XZ, however many spooler jobs carry
// them), against one raw spooler job of the same bytes sent and delivered in
// the same iteration.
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
    const QByteArray mesmosBytes = etiquetaCarcaca().repeated(n);
    double entregueSeg = 0, pisoSeg = 0;
    int rodadas = 0;
    for (auto _ : state) {
        int antes = impressora.etiquetas();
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

        antes = impressora.etiquetas();
        relogio.restart();
        if (!labels::enviaJob({QStringLiteral("Generic"), mesmosBytes, CUPS_FORMAT_RAW}).ok() ||
            !impressora.esperaEtiquetas(antes + n, 120000)) {
            state.SkipWithError("the raw job did not reach the printer");
            return;
        }
        pisoSeg += relogio.nsecsElapsed() / 1e9;
    }
    state.SetItemsProcessed(state.iterations() * n);
    const double entregues = rodadas * n / entregueSeg, piso = rodadas * n / pisoSeg;
    state.counters["delivered_labels_per_s"] = entregues;
    state.counters["raw_job_labels_per_s"] = piso;
    state.counters["ratio_to_raw_job"] = entregues / piso;  // goal: >= 1/3
    state.counters["printer_connections"] = double(impressora.trabalhos().size());
}

// The same job written to a printer device: the generator's own pace (goal:
// at least 1,000 labels/s), against the same bytes written label by label.
void BM_Gerador_Dispositivo(benchmark::State &state)
{
    preparaSuite();
    const int n = int(state.range(0));
    const labels::TEtiqueta e = tarefaCarcaca(n, destino());
    const QByteArray etiqueta = etiquetaCarcaca() + "\r\n";
    double geradorSeg = 0, pisoSeg = 0;
    for (auto _ : state) {
        g_dispositivo->limpa();
        QElapsedTimer relogio;
        relogio.start();
        executaTarefa(e);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        geradorSeg += relogio.nsecsElapsed() / 1e9;
        if (g_dispositivo->recebido() != etiqueta.repeated(n)) {
            state.SkipWithError("the device did not get the job's labels");
            return;
        }
        relogio.restart();
        for (int i = 0; i < n; ++i)
            gravaNoDispositivo(etiqueta);
        pisoSeg += relogio.nsecsElapsed() / 1e9;
    }
    g_dispositivo->limpa();
    const double etiquetas = double(state.iterations()) * n;
    state.SetItemsProcessed(int64_t(etiquetas));
    state.counters["labels_per_s"] = etiquetas / geradorSeg;  // goal: >= 1000
    state.counters["floor_writes_per_s"] = etiquetas / pisoSeg;
    state.counters["ratio"] = pisoSeg / geradorSeg;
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
    // A printer device node: what is written is read by its own thread.
    testing_support::DispositivoFifo dispositivo(pasta.filePath(QStringLiteral("lp0")));
    g_dispositivo = &dispositivo;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_suite.reset();
    return 0;
}
