// The scale reading loop with the weighing screen open (offscreen, SQLite demo
// day): one scale text → the net weight on the screen, against the bare
// interpreter (processarString) on the same texts in the same run (goal: at
// most 3 times). The texts come in bursts of 2000, as fast as they can be
// handed over, and each burst ends shown on the screen; one text per pass of
// the event loop (the scale's own pace) is BM_TextoPorPassagem. And a soak of 10,000 texts over a loopback socket, reporting
// the growth of the resident memory. No text runs a database statement.
#include "EstacaoGravada.h"
#include "SessaoModulo.h"
#include "TerminalDaBalanca.h"
#include "TestSuiteDb.h"
#include "peripherals/ConfiguraBalanca.h"
#include "peripherals/LeitorBalanca.h"
#include "station/FluxoPesagemDIF.h"
#include "station/LacoPesagem.h"
#include "station/TF_PesagemDIF.h"
#include "BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

using station::LacoPesagem;
using station::ParametrosPesagem;
using station::TF_PesagemDIF;

namespace {

const QString kTextos[] = {QStringLiteral("\x02" "E002455\r"), QStringLiteral("\x02" "M002461\r"),
                           QStringLiteral("\x02" "E001804\r"), QStringLiteral("\x02" "M001807\r")};

// The screen on the demo day, its scale reading from `porta` (0: a serial
// port that does not exist, so nothing is opened), weighing started and a
// carcass ready; the loop is disarmed so that no text registers.
struct TelaAberta {
    testing_support::TestSuiteDb t{db::Engine::SQLite, true, QStringLiteral("Fixture"), QDate::currentDate()};
    SessaoModulo sessao{t};
    ServicosGravados servicos;
    TF_PesagemDIF *tela = nullptr;

    explicit TelaAberta(quint16 porta)
    {
        tela = new TF_PesagemDIF(nullptr, &servicos);
        tela->show();
        QApplication::processEvents();
        peripherals::TParametrizacaoPeriferico p = terminalDaBalanca();
        p.IntervaloPeso = 5;   // the interval's rounding is part of every text
        if (porta) {
            p.balancaComunicacao = QStringLiteral("I");
            p.balancaIP = QStringLiteral("127.0.0.1");
            p.balancaIpPorta = qint16(porta);
        } else {
            p.balancaComunicacao = QStringLiteral("S");
            p.PortaComunicacao = QStringLiteral("/dev/ttyVELKO_NAO_EXISTE");
        }
        tela->laco().configura(p);
        tela->btnIniciarPesagem->click();
        tela->fluxo().pausa_leitura = false;
        LacoPesagem &laco = tela->laco();
        laco.setArmada(false);
        ParametrosPesagem pesagem;
        pesagem.tara = 1.5;
        pesagem.pesoMinimo = 50;
        laco.setPesagem(pesagem);
    }
    ~TelaAberta()
    {
        tela->close();
        delete tela;
    }
};

// Texts handed to the screen's scale reader against the bare interpreter on
// the same texts. In bursts of `lote` texts each burst ends shown; with
// `porPassagem` every text is shown before the next one comes (the scale's own
// pace: the labels are painted each time).
void textoAteLiquido(benchmark::State &state, int lote, bool porPassagem)
{
    TelaAberta a(0);
    peripherals::LeitorBalanca &leitor = a.tela->leitorBalanca();
    peripherals::TBalanca piso;
    peripherals::ConfiguraBalanca(piso, leitor.parametros());
    double laco = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer r;
        r.start();
        for (int i = 0; i < lote; ++i) {
            leitor.processa(kTextos[i % 4]);
            if (porPassagem)
                QApplication::processEvents();
        }
        QApplication::processEvents();
        const double l = double(r.nsecsElapsed());
        r.restart();
        for (int i = 0; i < lote; ++i) {
            piso.processarString(kTextos[i % 4]);
            benchmark::DoNotOptimize(piso.Peso());
        }
        bare += double(r.nsecsElapsed());
        laco += l;
        state.SetIterationTime(l / 1e9);
    }
    if (!a.sessao.mensagens.isEmpty() || !a.tela->Label22->text().startsWith(QStringLiteral("0179")))
        state.SkipWithError("the screen did not show the texts' weight");
    const double textos = double(state.iterations()) * lote;
    state.counters["loop_us_per_text"] = laco / textos / 1000;
    state.counters["bare_us_per_text"] = bare / textos / 1000;
    state.counters["ratio"] = bare > 0 ? laco / bare : 0;
}

void BM_TextoAteLiquido(benchmark::State &state) { textoAteLiquido(state, 2000, false); }
void BM_TextoPorPassagem(benchmark::State &state) { textoAteLiquido(state, 500, true); }

long residenteKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// 10,000 texts over a loopback socket with the screen open, one read each.
void BM_Soak10000(benchmark::State &state)
{
    QTcpServer balanca;
    balanca.listen(QHostAddress::LocalHost);
    TelaAberta a(balanca.serverPort());
    QElapsedTimer espera;
    espera.start();
    while (!balanca.hasPendingConnections() && espera.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::unique_ptr<QTcpSocket> par(balanca.nextPendingConnection());
    if (!par) {
        state.SkipWithError("the screen did not connect to the scale");
        return;
    }
    int lidos = 0;
    QObject::connect(&a.tela->leitorBalanca(), &peripherals::LeitorBalanca::leitura, [&lidos] { ++lidos; });
    auto envia = [&](int n) -> bool {
        for (int i = 0; i < n; ++i) {
            const int antes = lidos;
            par->write(kTextos[i % 4].toLatin1());
            par->flush();
            QElapsedTimer limite;
            limite.start();
            while (lidos == antes && limite.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (lidos == antes)
                return false;
        }
        QApplication::processEvents();
        return true;
    };
    long inicio = 0, fim = 0;
    for (auto _ : state) {
        // Warm-up first: caches, the first paints.
        if (!envia(1000) || ((inicio = residenteKb()), !envia(10000))) {
            state.SkipWithError("a text was not read within 5 s");
            return;
        }
        fim = residenteKb();
    }
    if (!a.sessao.mensagens.isEmpty())
        state.SkipWithError("the screen showed a message");
    state.counters["rss_start_kb"] = double(inicio);
    state.counters["rss_growth_kb"] = double(fim - inicio);
}

BENCHMARK(BM_TextoAteLiquido)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextoPorPassagem)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soak10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());   // "PORT.INI"
    return bench_support::run<QApplication>(argc, argv);
}
