// One reversal of the terminal's last weighing (an only half) against the
// floor of the same removals as plain statements in one transaction, per
// engine, in the same run. The station list's refresh that ends a reversal is
// measured apart. PostgreSQL runs when VELKO_TEST_PG names a server.
#include "EstacaoAberta.h"
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/Query.h"
#include "station/FluxoPesagemDIF.h"
#include "suite/TerminalName.h"
#include "BenchEngines.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <stdexcept>

using station::FluxoPesagemDIF;

namespace {

// Yesterday's demo weighings are all older than the ones made here.
const QDate kDia = QDate::currentDate().addDays(-1);
constexpr int kCarcacas = 40;   // waiting carcasses 24.. for reversals, 124.. for the floor

void executa(const QString &sql, qlonglong id)
{
    db::Query q;
    q.setSql(sql);
    q.paramByName(QStringLiteral("ID")).setInteger(id);
    q.execSql();
}

// The rows a reversal of an only half removes or resets, as plain statements.
void pisoDoEstorno(qlonglong idRegistro)
{
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    banco.startTransaction();
    db::Query cp;
    cp.setSql(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM VELKO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"));
    cp.paramByName(QStringLiteral("ID")).setInteger(idRegistro);
    cp.open();
    const qlonglong idCp = cp.field(0).asInteger();
    executa(QStringLiteral("DELETE FROM VELKO_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = :ID"), idRegistro);
    executa(QStringLiteral("DELETE FROM VELKO_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = :ID AND BANDA = 'A'"),
            idRegistro);
    executa(QStringLiteral("UPDATE VELKO_PEC.REGISTRO_ABATE SET DATA_PESAGEM_BANDA_A = NULL, CLASSIFICADO = 0, "
                           "CLASSIFICADO_DIF = NULL, USUARIO_CLASSIFICACAO = NULL, ID_TIPIFICACAO = NULL "
                           "WHERE ID_CARCACA_PESAGEM = :ID"),
            idCp);
    executa(QStringLiteral("DELETE FROM VELKO_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID"), idCp);
    banco.commit();
}

void BM_EstornoVersusPiso(benchmark::State &state)
{
    EstacaoAberta estacao(static_cast<db::Engine>(state.range(0)), kDia);
    FluxoPesagemDIF &fluxo = estacao.fluxo;
    const DialogosGravados &dialogos = estacao.dialogos;
    const QString &terminal = estacao.terminal;
    auto registra = [&](int id) {
        fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + id));
        if (!fluxo.identifica())
            throw std::runtime_error("identification failed");
        fluxo.adicionaOcorrencia();
        fluxo.RegistraPesagemDIF(120);
    };
    double estorno = 0, piso = 0, lista = 0;
    int i = 0;
    for (auto _ : state) {
        const int id = 24 + i;
        registra(id + 100);
        QElapsedTimer relogio;
        relogio.start();
        pisoDoEstorno(id + 100);
        piso += double(relogio.nsecsElapsed()) / 1e9;
        registra(id);
        relogio.restart();
        if (!fluxo.EstornaPesagem())
            throw std::runtime_error("nothing reversed");
        const double e = double(relogio.nsecsElapsed()) / 1e9;
        estorno += e;
        relogio.restart();
        fluxo.modelo().abreGridPrincipal(kDia, terminal);
        lista += double(relogio.nsecsElapsed()) / 1e9;
        state.SetIterationTime(e);
        ++i;
    }
    if (!dialogos.todas().isEmpty())
        state.SkipWithError(dialogos.todas().first().toUtf8().constData());
    state.counters["floor_ms"] = piso / i * 1000;
    state.counters["list_refresh_ms"] = lista / i * 1000;
    state.counters["ratio"] = piso > 0 ? estorno / piso : 0;
    state.counters["ratio_without_list"] = piso > 0 ? (estorno - lista) / piso : 0;
}

BENCHMARK(BM_EstornoVersusPiso)->Apply(bench_support::engines)->UseManualTime()->Iterations(kCarcacas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
