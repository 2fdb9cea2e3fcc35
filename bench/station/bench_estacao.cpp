// One registration of a half against the floor of the same writes as plain
// prepared statements in one transaction, per engine, in the same run.
// The pause that lets the operator take the half off the scale is left out.
// A registration ends by reading the station's list again, which the
// operator must see: "ratio" compares it with the writes alone,
// "ratio_with_list" with the writes plus that same read (timed apart).
// PostgreSQL runs when VELKO_TEST_PG names a server.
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

namespace {

const QDate kDia = QDate::currentDate();
constexpr int kCarcacas = 60;   // waiting carcasses 24.. for registrations, 124.. for the floor

// The DIF row, the weighing row and the carcass's half columns, as plain statements.
void pisoDeEscritas(int idRegistro, const QString &terminal)
{
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    const db::Dialect &d = banco.dialect();
    banco.startTransaction();
    db::Query seq;
    seq.setSql(QStringLiteral("SELECT %1 FROM DUAL").arg(d.nextValue(QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"))));
    seq.open();
    const qlonglong idDif = seq.field(0).asInteger();
    db::Query dif;
    dif.setSql(QStringLiteral("INSERT INTO VELKO_PEC.REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, "
                              "ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF, MUTILACAO, CONTUSAO, PESO_BANDA1_SAIDA) "
                              "VALUES (:D, :R, 1, 1, 0, 0, 120)"));
    dif.paramByName("D").setInteger(idDif);
    dif.paramByName("R").setInteger(idRegistro);
    dif.execSql();
    seq.close();
    seq.setSql(QStringLiteral("SELECT %1 FROM DUAL").arg(d.nextValue(QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"))));
    seq.open();
    const qlonglong idCp = seq.field(0).asInteger();
    db::Query cp;
    cp.setSql(QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, "
                             "ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA, "
                             "ID_LOTE_ABATE, ID_ESPECIE_GADO, SEQUENCIA1, SEQUENCIA2, IMPRESSO, ID_ENDERECO_ALMOXARIFADO, "
                             "TARA, NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO, ID_IDADE, LOCAL_PESAGEM_DIF) "
                             "VALUES (:C, 1, 120, 0, 0, 12, 3, 1, 1, 1, 1, 0, 0, 0, 101, 1.5, :T, 2.5, 1, 'D')"));
    cp.paramByName("C").setInteger(idCp);
    cp.paramByName("T").setString(terminal);
    cp.execSql();
    db::Query ra;
    ra.setSql(QStringLiteral("UPDATE VELKO_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO_CARCACA = 1, CLASSIFICADO = 1, "
                             "CLASSIFICADO_DIF = 1, USUARIO_CLASSIFICACAO = :U, DATA_CLASSIFICACAO = :H, "
                             "ID_TIPIFICACAO = 1, ID_QUALIDADE = 3, DATA_PESAGEM_BANDA_A = :H2, "
                             "ID_ENDERECO_ALMOXARIFADO = 101, ULTIMO_PONTO_ATUALIZADO = 'DIF', "
                             "ULTIMA_BANDA_CLASSIFICADA = 'A', ID_CARCACA_PESAGEM = :C WHERE ID_REGISTRO_ABATE = :R"));
    const QDateTime agora = QDateTime::currentDateTime();
    ra.paramByName("U").setString(QStringLiteral("BENCH"));
    ra.paramByName("H").setDateTime(agora);
    ra.paramByName("H2").setDateTime(agora);
    ra.paramByName("C").setInteger(idCp);
    ra.paramByName("R").setInteger(idRegistro);
    ra.execSql();
    banco.commit();
}

void BM_RegistroVersusPiso(benchmark::State &state)
{
    EstacaoAberta estacao(static_cast<db::Engine>(state.range(0)), kDia);
    FluxoPesagemDIF &fluxo = estacao.fluxo;
    const DialogosGravados &dialogos = estacao.dialogos;
    const QString &terminal = estacao.terminal;
    double registro = 0, piso = 0, lista = 0;
    int i = 0;
    for (auto _ : state) {
        const int id = 24 + i;
        fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + id));
        if (!fluxo.identifica())
            throw std::runtime_error("identification failed");
        QElapsedTimer relogio;
        relogio.start();
        fluxo.RegistraPesagemDIF(120);
        const double r = double(relogio.nsecsElapsed()) / 1e9;
        relogio.restart();
        pisoDeEscritas(id + 100, terminal);
        piso += double(relogio.nsecsElapsed()) / 1e9;
        registro += r;
        // What the station list's refresh (the registration's last read) costs, apart.
        relogio.restart();
        fluxo.modelo().abreGridPrincipal(kDia, terminal);
        lista += double(relogio.nsecsElapsed()) / 1e9;
        state.SetIterationTime(r);
        ++i;
    }
    if (!dialogos.todas().isEmpty())
        state.SkipWithError(dialogos.todas().first().toUtf8().constData());
    state.counters["floor_ms"] = piso / i * 1000;
    state.counters["list_refresh_ms"] = lista / i * 1000;
    state.counters["ratio"] = piso > 0 ? registro / piso : 0;
    state.counters["ratio_with_list"] = piso + lista > 0 ? registro / (piso + lista) : 0;
}

BENCHMARK(BM_RegistroVersusPiso)->Apply(bench_support::engines)->UseManualTime()->Iterations(kCarcacas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
