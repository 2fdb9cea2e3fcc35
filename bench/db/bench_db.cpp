// Round trip of one prepared statement and one cached-update apply, per engine.
// PostgreSQL runs when VELKO_TEST_PG names a server.
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<testing_support::TestSuiteDb> g_db;

void prepare(db::Engine e)
{
    g_db = std::make_unique<testing_support::TestSuiteDb>(e);
    db::Query ddl;
    ddl.setSql("CREATE TABLE velko.b_rows (id INTEGER PRIMARY KEY, nome VARCHAR(30), peso DOUBLE PRECISION)");
    ddl.execSql();
    for (int i = 1; i <= 100; ++i) {
        db::Query ins;
        ins.setSql("INSERT INTO velko.b_rows (id, nome, peso) VALUES (:id, :nome, :peso)");
        ins.paramByName("id").setInteger(i);
        ins.paramByName("nome").setString(QStringLiteral("linha %1").arg(i));
        ins.paramByName("peso").setFloat(i * 1.5);
        ins.execSql();
    }
}

void BM_PreparedRoundTrip(benchmark::State &state)
{
    prepare(static_cast<db::Engine>(state.range(0)));
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.b_rows WHERE id = :id");
    int id = 0;
    for (auto _ : state) {
        q.paramByName("id").setInteger(id++ % 100 + 1);
        q.open();
        benchmark::DoNotOptimize(q.fieldByName("peso").asFloat());
        q.close();
    }
    g_db.reset();
}

void BM_CachedUpdateApply(benchmark::State &state)
{
    prepare(static_cast<db::Engine>(state.range(0)));
    db::UpdateSql upd;
    upd.modifySql = {"UPDATE velko.b_rows SET nome = :nome, peso = :peso WHERE id = :OLD_id"};
    db::Query q;
    q.setSql("SELECT id, nome, peso FROM velko.b_rows WHERE id = 7");
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    q.open();
    double peso = 0;
    for (auto _ : state) {
        q.edit();
        q.fieldByName("peso").setValue(peso += 0.5);
        q.post();
        g_db->database().startTransaction();
        q.applyUpdates();
        g_db->database().commit();
        q.commitUpdates();
    }
    g_db.reset();
}

void engines(benchmark::internal::Benchmark *b)
{
    b->ArgName("engine");
    b->Arg(int(db::Engine::SQLite));
    if (testing_support::engineAvailable(db::Engine::PostgreSQL))
        b->Arg(int(db::Engine::PostgreSQL));
}

BENCHMARK(BM_PreparedRoundTrip)->Apply(engines);
BENCHMARK(BM_CachedUpdateApply)->Apply(engines);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
