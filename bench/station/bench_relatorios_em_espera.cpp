// The count of the terminal's reports waiting for the service, read after
// every registration, on an integration log of many earlier days, against the
// floor of reading today's log records of the report's resource by key; and
// the same count read without the day's first record known (what every count
// would cost without it). Per engine, in the same run. PostgreSQL runs when
// VELKO_TEST_PG names a server.
#include "EstacaoAberta.h"
#include "LogIntegracao.h"
#include "db/Database.h"
#include "db/Query.h"
#include "station/RelatoriosEmEspera.h"
#include "BenchEngines.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <stdexcept>

using station::ModeloPesagemDIF;
using station::RelatoriosEmEspera;

namespace {

const QDate kDia = QDate::currentDate();
constexpr int kLogAntigo = 20000;   // records of earlier days
constexpr int kLogHoje = 300;       // deliveries of today

// Earlier days' deliveries, written as plain rows in one transaction.
void semeiaLogAntigo()
{
    const qlonglong recurso = testing_support::valor("SELECT ID_INTEGRACAO_RECURSO FROM VELKO_MAT.INTEGRACAO_RECURSO "
                                                     "WHERE NOME_RECURSO = 'EnviaClassificacaoAbate'")
                                  .toLongLong();
    db::Database &banco = db::Database::byAlias(QStringLiteral("Data_Base"));
    banco.startTransaction();
    db::Query q;
    q.setSql(QStringLiteral("INSERT INTO VELKO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, DATA_HORA, "
                            "IDENTIFICADOR, SITUACAO, JSON_ENVIO) VALUES (%1, :R, :D, :I, :S, :J)")
                 .arg(banco.dialect().nextValue(QStringLiteral("VELKO_MAT.SQ_INTEGRACAO_LOG"))));
    const QDateTime inicio(kDia.addDays(-100), QTime(6, 0));
    for (int i = 1; i <= kLogAntigo; ++i) {
        q.paramByName(QStringLiteral("R")).setInteger(recurso);
        q.paramByName(QStringLiteral("D")).setDateTime(inicio.addSecs(i * 400));
        q.paramByName(QStringLiteral("I")).setString(QStringLiteral("Lote antigo - Sequêncial %1 - Banda 1").arg(i));
        q.paramByName(QStringLiteral("S")).setString(i % 50 ? QStringLiteral("Executada") : QStringLiteral("Falha na Execução"));
        q.paramByName(QStringLiteral("J")).setString(QStringLiteral("{\"in_nr_banda\":1,\"in_cod_barra_ind\":\"R%1\"}")
                                                         .arg(i, 13, 10, QLatin1Char('0')));
        q.execSql();
    }
    banco.commit();
}

void BM_ContaVersusPiso(benchmark::State &state)
{
    EstacaoAberta estacao(static_cast<db::Engine>(state.range(0)), kDia);
    ModeloPesagemDIF &modelo = estacao.fluxo.modelo();
    semeiaLogAntigo();
    // Today: deliveries of carcasses of other terminals, and two reports of
    // this terminal's carcasses that failed three times each.
    const QList<qlonglong> deste = [&] {
        db::Query q;
        q.setSql(QStringLiteral("SELECT R.ID_REGISTRO_ABATE FROM VELKO_PEC.REGISTRO_ABATE R "
                                "JOIN VELKO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                "WHERE CP.NOME_TERMINAL = :T AND R.DATA_ABATE = :D AND R.CLASSIFICADO = 1"));
        q.paramByName(QStringLiteral("T")).setString(estacao.terminal);
        q.paramByName(QStringLiteral("D")).setDate(kDia);
        q.open();
        QList<qlonglong> l;
        for (; !q.eof(); q.next())
            l << q.field(0).asInteger();
        return l;
    }();
    if (deste.size() < 2)
        throw std::runtime_error("the demo terminal weighed fewer than two carcasses today");
    for (int i = 0; i < kLogHoje; ++i)
        testing_support::gravaLogClassificacao(100000 + i, 1, true);
    for (int i = 0; i < 3; ++i) {
        testing_support::gravaLogClassificacao(deste[0], 1, false);
        testing_support::gravaLogClassificacao(deste[1], 2, false);
    }
    const qlonglong primeiro = testing_support::valor("SELECT MIN(ID_INTEGRACAO_LOG) FROM VELKO_MAT.INTEGRACAO_LOG "
                                                      "WHERE IDENTIFICADOR LIKE 'Carca%'")
                                   .toLongLong();

    RelatoriosEmEspera espera(modelo, estacao.servicos);
    double conta = 0, piso = 0, semMarca = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        db::Query q;
        q.setSql(QStringLiteral("SELECT F.ID_INTEGRACAO_LOG, F.IDENTIFICADOR, F.JSON_ENVIO FROM VELKO_MAT.INTEGRACAO_LOG F "
                                "WHERE F.ID_INTEGRACAO_LOG >= :P AND F.SITUACAO <> 'Executada'"));
        q.paramByName(QStringLiteral("P")).setInteger(primeiro);
        q.open();
        const int falhas = q.recordCount();
        piso += double(relogio.nsecsElapsed()) / 1e9;

        relogio.restart();
        const int contados = espera.conta(kDia, estacao.terminal, kDia);
        const double c = double(relogio.nsecsElapsed()) / 1e9;
        conta += c;

        relogio.restart();
        RelatoriosEmEspera nova(modelo, estacao.servicos);
        const int semMarcaContados = nova.conta(kDia, estacao.terminal, kDia);
        semMarca += double(relogio.nsecsElapsed()) / 1e9;
        if (contados != 2 || semMarcaContados != 2 || falhas != 6)
            state.SkipWithError("the count is not the two reports waiting");
        state.SetIterationTime(c);
        ++n;
    }
    state.counters["floor_ms"] = piso / n * 1000;
    state.counters["ratio"] = piso > 0 ? conta / piso : 0;
    state.counters["ratio_day_unknown"] = piso > 0 ? semMarca / piso : 0;
}

BENCHMARK(BM_ContaVersusPiso)->Apply(bench_support::engines)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
