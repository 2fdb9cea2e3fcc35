// One registration of half A of a carcass at the station (timed: from the
// weight handed over to the list shown, the pause for the operator left out)
// against the floor of the same registration on the engine's own client
// library (PisoRegistro: libpq in pipeline mode, the sqlite3 C API), on a
// connection of its own to the same database, in the same run, each on
// carcasses of its own of the same slaughter day. Counters:
//   floor_ms  the floor's registration, mean over the iterations;
//   ratio     the station's time over the floor's (the goal is at most 1.3);
//   station_cpu_ms, floor_cpu_ms  this thread's processor time in each, the
//             client's own work apart from waiting on the server or the disk.
// The first rounds on each side are left out of both: statements are
// prepared and planned there, once per station. The database holds earlier
// slaughter days, its statistics gathered. PostgreSQL runs when
// VELKO_TEST_PG names a server.
#include "EstacaoAberta.h"
#include "PisoRegistro.h"
#include "TestSuiteDb.h"
#include "db/Query.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/DemoData.h"
#include "BenchEngines.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <time.h>

using station::FluxoPesagemDIF;

namespace {

const QDate kDia = QDate::currentDate();
// Waiting carcasses 24.. for registrations, then as many for the floor, then
// those of the untimed first rounds.
constexpr int kCarcacas = 58;
constexpr int kPrimeira = 24;
constexpr int kAquecimento = kPrimeira + 2 * kCarcacas;
// The server plans a prepared statement for its values on each of its first
// five runs and then settles on a plan: the rounds left out on each side.
constexpr int kRondasIniciais = 6;
static_assert(kAquecimento + 2 * kRondasIniciais <= suite::demo::kCarcacasDoDia);
constexpr int kDiasDeHistorico = 365;
constexpr double kPeso = 120;

QHash<int, bench_support::CarcacaPiso> carcacasDoDia(const QDate &dia)
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT ID_REGISTRO_ABATE, ID_LOTE_ABATE, ID_ESPECIE, ID_IDADE FROM VELKO_PEC.REGISTRO_ABATE "
                            "WHERE DATA_ABATE = :DIA"));
    q.paramByName("DIA").setDate(dia);
    q.open();
    QHash<int, bench_support::CarcacaPiso> out;
    for (q.first(); !q.eof(); q.next()) {
        bench_support::CarcacaPiso c;
        c.idRegistro = q.field(0).asInteger();
        c.idLote = q.field(1).asInteger();
        c.idEspecie = q.field(2).asInteger();
        if (!q.field(3).isNull())
            c.idIdade = q.field(3).asInteger();
        out.insert(int(c.idRegistro), c);
    }
    return out;
}

// The timed calls, apart from the first round's: a profiler is told to
// collect these only (valgrind --tool=callgrind
// --toggle-collect='*registroMedido*' or '*pisoMedido*').
// Each returns through its own frame (not a jump into the call), so the
// profiler sees where it ends.
[[gnu::noinline]] void registroMedido(FluxoPesagemDIF &fluxo)
{
    fluxo.RegistraPesagemDIF(kPeso);
    benchmark::ClobberMemory();
}
[[gnu::noinline]] void pisoMedido(bench_support::PisoRegistro &piso, const bench_support::CarcacaPiso &c)
{
    piso.registra(c, kPeso);
    benchmark::ClobberMemory();
}

// Processor time of this thread, in seconds: the client's own work, apart
// from waiting on the server or the disk.
double cpuDaThread()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_RegistroVersusPiso(benchmark::State &state)
{
    EstacaoAberta estacao(static_cast<db::Engine>(state.range(0)), kDia, kDiasDeHistorico);
    FluxoPesagemDIF &fluxo = estacao.fluxo;
    const DialogosGravados &dialogos = estacao.dialogos;
    const QHash<int, bench_support::CarcacaPiso> carcacas = carcacasDoDia(kDia);
    bench_support::PisoRegistro piso(estacao.suite.target(), estacao.terminal, suite::demo::kCodigoEmpresa);
    const auto carcaca = [&carcacas](int id) {
        if (!carcacas.contains(id))
            throw std::runtime_error("the demo day has too few carcasses");
        return carcacas.value(id);
    };
    // Untimed rounds first: a session prepares each statement on its first
    // run and the server plans it anew for a few runs, once per station, not
    // per half. Each side pays that here on carcasses of its own.
    for (int r = 0; r < kRondasIniciais; ++r) {
        fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + kAquecimento + 2 * r));
        if (!fluxo.identifica())
            throw std::runtime_error("identification failed");
        fluxo.RegistraPesagemDIF(kPeso);
        piso.registra(carcaca(kAquecimento + 2 * r + 1), kPeso);
    }
    double registro = 0, tempoPiso = 0, cpuRegistro = 0, cpuPiso = 0;
    int i = 0;
    for (auto _ : state) {
        const int id = kPrimeira + i;
        fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + id));
        if (!fluxo.identifica())
            throw std::runtime_error("identification failed");
        const bench_support::CarcacaPiso doPiso = carcaca(id + kCarcacas);
        QElapsedTimer relogio;
        double cpu = cpuDaThread();
        relogio.start();
        registroMedido(fluxo);
        const double r = double(relogio.nsecsElapsed()) / 1e9;
        cpuRegistro += cpuDaThread() - cpu;
        cpu = cpuDaThread();
        relogio.restart();
        pisoMedido(piso, doPiso);
        tempoPiso += double(relogio.nsecsElapsed()) / 1e9;
        cpuPiso += cpuDaThread() - cpu;
        registro += r;
        state.SetIterationTime(r);
        ++i;
    }
    if (!dialogos.todas().isEmpty())
        state.SkipWithError(dialogos.todas().first().toUtf8().constData());
    state.counters["floor_ms"] = tempoPiso / i * 1000;
    state.counters["ratio"] = tempoPiso > 0 ? registro / tempoPiso : 0;
    state.counters["station_cpu_ms"] = cpuRegistro / i * 1000;
    state.counters["floor_cpu_ms"] = cpuPiso / i * 1000;
}

BENCHMARK(BM_RegistroVersusPiso)->Apply(bench_support::engines)->UseManualTime()->Iterations(kCarcacas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
