// One registration of a half against the floor of the same writes as plain
// prepared statements in one transaction, per engine, in the same run.
// The pause that lets the operator take the half off the scale is left out,
// and so is a first round, in which the session prepares its statements.
// A registration ends by showing the station's list with the half just
// registered, reading that weighing row's rows of the list again in place:
// "ratio" compares it with the writes alone, "ratio_with_list" with the
// writes plus a read of the whole list (timed apart: what start-up and a
// reversal read), and "ratio_statements" with every statement the
// registration runs (its reads, writes and the list's rows), each run
// plainly one after another (the station sends them in two exchanges, so
// this can read below 1).
// The database holds earlier slaughter days, its statistics gathered.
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
#include <QHash>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

const QDate kDia = QDate::currentDate();
// Waiting carcasses 24.. for registrations, then as many for each floor,
// then one each for the untimed first round.
constexpr int kCarcacas = 58;
constexpr int kPrimeira = 24;
constexpr int kAquecimento = kPrimeira + 3 * kCarcacas;
constexpr int kDiasDeHistorico = 365;

// The DIF row, the weighing row and the carcass's half columns, as plain
// statements; returns the weighing row's id.
qlonglong escritas(int idRegistro, const QString &terminal)
{
    const db::Dialect &d = db::Database::byAlias(QStringLiteral("Data_Base")).dialect();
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
    return idCp;
}

void pisoDeEscritas(int idRegistro, const QString &terminal)
{
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    banco.startTransaction();
    escritas(idRegistro, terminal);
    banco.commit();
}

struct Carcaca {
    QVariant lote;
    QVariant especie;
};

// Every statement a registration of half A runs, in one transaction as it
// does, each through a dataset of the station's own statements, with no
// workflow around them: the carcass read again under its lock (with the
// server's time and the user), its DIF row, its weighing row, the lot's
// halves, the weight class, the writes, then the occurrence list and the
// station list's rows of the new weighing row.
void pisoDeComandos(ModeloPesagemDIF &m, int idRegistro, const Carcaca &c, const QDate &dia, const QString &terminal)
{
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    banco.startTransaction();
    m.abreSituacaoRegistroAbate(idRegistro);
    m.abreRegistroAbateDIFDaCarcaca(idRegistro);
    m.abreGravaPesagem(QVariant());
    m.abreTotalCarcaca(c.lote);
    m.abreClassifPeso(120, c.especie, suite::demo::kCodigoEmpresa);
    const qlonglong idPesagem = escritas(idRegistro, terminal);
    banco.commit();
    m.abreOcorrenciaGrid(0, QStringLiteral("A"));
    m.abreGridPrincipalCarcaca(dia, terminal, idPesagem, QStringLiteral("A"));
}

QHash<int, Carcaca> carcacasDoDia(const QDate &dia)
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT ID_REGISTRO_ABATE, ID_LOTE_ABATE, ID_ESPECIE FROM VELKO_PEC.REGISTRO_ABATE "
                            "WHERE DATA_ABATE = :DIA"));
    q.paramByName("DIA").setDate(dia);
    q.open();
    QHash<int, Carcaca> out;
    for (q.first(); !q.eof(); q.next())
        out.insert(int(q.field(0).asInteger()), Carcaca{q.field(1).value(), q.field(2).value()});
    return out;
}

void BM_RegistroVersusPiso(benchmark::State &state)
{
    EstacaoAberta estacao(static_cast<db::Engine>(state.range(0)), kDia, kDiasDeHistorico);
    FluxoPesagemDIF &fluxo = estacao.fluxo;
    const DialogosGravados &dialogos = estacao.dialogos;
    const QString &terminal = estacao.terminal;
    const QHash<int, Carcaca> carcacas = carcacasDoDia(kDia);
    ModeloPesagemDIF comandos;
    // One untimed round first: a session prepares each statement on its first
    // run (and the server plans it anew for a few runs), once per station,
    // not per half. Each side pays that here on a carcass of its own.
    fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + kAquecimento));
    if (!fluxo.identifica())
        throw std::runtime_error("identification failed");
    fluxo.RegistraPesagemDIF(120);
    pisoDeEscritas(kAquecimento + 1, terminal);
    pisoDeComandos(comandos, kAquecimento + 2, carcacas.value(kAquecimento + 2), kDia, terminal);
    fluxo.modelo().abreGridPrincipal(kDia, terminal);
    double registro = 0, piso = 0, lista = 0, pisoComandos = 0;
    int i = 0;
    for (auto _ : state) {
        const int id = kPrimeira + i;
        fluxo.setEtiqueta(QStringLiteral("%1xxxxxxxxA").arg(1000 + id));
        if (!fluxo.identifica())
            throw std::runtime_error("identification failed");
        QElapsedTimer relogio;
        relogio.start();
        fluxo.RegistraPesagemDIF(120);
        const double r = double(relogio.nsecsElapsed()) / 1e9;
        relogio.restart();
        pisoDeEscritas(id + kCarcacas, terminal);
        piso += double(relogio.nsecsElapsed()) / 1e9;
        registro += r;
        const int idComandos = id + 2 * kCarcacas;
        relogio.restart();
        pisoDeComandos(comandos, idComandos, carcacas.value(idComandos), kDia, terminal);
        pisoComandos += double(relogio.nsecsElapsed()) / 1e9;
        // What reading the whole station list costs, apart.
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
    state.counters["statements_ms"] = pisoComandos / i * 1000;
    state.counters["ratio_statements"] = pisoComandos > 0 ? registro / pisoComandos : 0;
}

BENCHMARK(BM_RegistroVersusPiso)->Apply(bench_support::engines)->UseManualTime()->Iterations(kCarcacas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
