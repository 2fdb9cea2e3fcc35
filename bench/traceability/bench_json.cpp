// Cost of building a traceability body: one classification row through its
// mapping list, and the string escaping alone.
#include "traceability/JsonValue.h"
#include "traceability/MapeamentoJSON.h"

#include "db/Database.h"
#include "db/Query.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Opens the connection on the first call and keeps it for the rest of the process. An SQLite
// database in memory lives only as long as its connection, and the query below reaches this one by
// its alias.
db::Database &memoryDatabase()
{
    static db::Database *db = [] {
        auto *d = new db::Database(QStringLiteral("BenchJson"));
        db::ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.databaseName = QStringLiteral(":memory:");
        d->setSettings(s);
        d->open();
        return d;
    }();
    return *db;
}

// The SELECT has only literals, so it needs no table, and it is opened once before the loop: the
// time is that of the mapping alone, on a row already fetched. The output string is reused from
// pass to pass.
void BM_GeraJSONRegistroClassificacao(benchmark::State &state)
{
    memoryDatabase();
    db::Query q(QStringLiteral("BenchJson"));
    q.setSql(QStringLiteral(
        "SELECT 2 AS id_acabamento, 3 AS id_conformacao, 0 AS id_contusao, '2024-03-07' AS data_abate, 1 AS id_destino_abate, "
        "1.0 AS id_destino_mercado, 'MC' AS st_genero_animal, '123.456.789-09' AS st_forn_cpf_cnpj, 3 AS id_escala_abate, "
        "'1' AS id_empresa_abate, '1234567' AS st_forn_ie, 0 AS id_status_integracao, 1 AS nr_banda, 2 AS id_maturidade, "
        "'7-1' AS nr_lote_abate, 4 AS id_raca, 15 AS nr_sequencial, 40 AS nr_sequencial_final, '' AS st_sisbov, "
        "'' AS st_chip, 245.5 AS peso, 'S' AS in_dif, 'R0000000001234' AS cod_barra_ind"));
    q.open();
    QString json;
    for (auto _ : state) {
        traceability::GeraJSONRegistro(&q, traceability::MapaClassificacaoAbate(), json);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_GeraJSONRegistroClassificacao);

// The text mixes accented letters, angle brackets and a slash, but has no quote, backslash or
// control character, so the cost of escaping those is not in this figure.
void BM_JsonStringAccented(benchmark::State &state)
{
    const QString text = QStringLiteral("Fazenda São José da Boa Esperança, Rod. MS-040 km 12 <sede/>");
    for (auto _ : state)
        benchmark::DoNotOptimize(traceability::jsonString(text));
}
BENCHMARK(BM_JsonStringAccented);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
