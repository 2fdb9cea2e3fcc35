// The data layer against the engine's own client API on the same connection,
// per engine, in one run: each benchmark times a batch through the layer and
// the same work through sqlite3 / libpq, alternating, and reports both times
// and their ratio (goal: ratio <= 1.2). PostgreSQL runs when VELKO_TEST_PG
// names a server.
#include "TestSuiteDb.h"
#include "db/Database.h"
#include "db/EngineSession.h"
#include "db/Query.h"
#include "db/SqliteDialect.h"
#include "BenchEngines.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <time.h>

namespace {

constexpr int kRows = 100;
constexpr int kBatch = 50;
const char *const kSelect = "SELECT id, nome, peso FROM velko.b_rows WHERE id = :id";
const char *const kInsert = "INSERT INTO velko.b_ins (id, nome, peso) VALUES (:id, :nome, :peso)";
const char *const kUpdate = "UPDATE velko.b_rows SET nome = :nome, peso = :peso WHERE id = :OLD_id";

std::unique_ptr<testing_support::TestSuiteDb> g_db;

db::Engine engineOf(const benchmark::State &state) { return static_cast<db::Engine>(state.range(0)); }

void prepare(db::Engine e)
{
    g_db = std::make_unique<testing_support::TestSuiteDb>(e);
    for (const char *ddl : {"CREATE TABLE velko.b_rows (id INTEGER PRIMARY KEY, nome VARCHAR(30), peso DOUBLE PRECISION)",
                            "CREATE TABLE velko.b_ins (id INTEGER, nome VARCHAR(30), peso DOUBLE PRECISION)"}) {
        db::Query q;
        q.setSql(QString::fromLatin1(ddl));
        q.execSql();
    }
    db::Query ins;
    ins.setSql("INSERT INTO velko.b_rows (id, nome, peso) VALUES (:id, :nome, :peso)");
    for (int i = 1; i <= kRows; ++i) {
        ins.paramByName("id").setInteger(i);
        ins.paramByName("nome").setString(QStringLiteral("linha %1").arg(i));
        ins.paramByName("peso").setFloat(i * 1.5);
        ins.execSql();
    }
}

// The statement as the engine receives it from the layer (the same text the
// raw API is given), and for each of its markers which of (id, nome, peso)
// it takes.
struct RawStatement {
    QByteArray text;
    std::vector<int> takes;
};

RawStatement rawStatement(const char *written)
{
    const db::ParsedSql parsed = g_db->database().dialect().engineStatement(QString::fromLatin1(written));
    RawStatement r{parsed.text.toUtf8(), {}};
    for (const QString &name : parsed.names)
        r.takes.push_back(name.endsWith(QLatin1String("id"), Qt::CaseInsensitive) ? 0 : name == QLatin1String("nome") ? 1 : 2);
    return r;
}

// The same statement straight through sqlite3 or libpq, prepared once.
class Raw {
public:
    Raw(db::Engine e, const char *written) : m_engine(e), m_statement(rawStatement(written))
    {
        QSqlDatabase s = g_db->database().session();
        const QByteArray &text = m_statement.text;
        if (e == db::Engine::SQLite) {
            m_sqlite = db::SqliteDialect::handleOf(s);
            sqlite3_prepare_v3(m_sqlite, text.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        } else {
            const QVariant h = s.driver()->handle();
            m_pg = *static_cast<PGconn *const *>(h.data());
            PQclear(PQprepare(m_pg, "bench_raw", text.constData(), 0, nullptr));
        }
    }
    ~Raw()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        if (m_pg)
            PQclear(PQexec(m_pg, "DEALLOCATE bench_raw"));
    }
    // Binds (id, nome, peso) as far as given, runs, reads every row into C++
    // values and returns the rows changed.
    qint64 run(qint64 id, const QString *nome = nullptr, const double *peso = nullptr)
    {
        if (m_engine == db::Engine::SQLite) {
            for (size_t k = 0; k < m_statement.takes.size(); ++k) {
                const int marker = int(k) + 1;
                switch (m_statement.takes[k]) {
                case 0: sqlite3_bind_int64(m_stmt, marker, id); break;
                case 1: sqlite3_bind_text16(m_stmt, marker, nome->utf16(), int(nome->size() * 2), SQLITE_TRANSIENT); break;
                default: sqlite3_bind_double(m_stmt, marker, *peso); break;
                }
            }
            while (sqlite3_step(m_stmt) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_int64(m_stmt, 0));
                benchmark::DoNotOptimize(QString(static_cast<const QChar *>(sqlite3_column_text16(m_stmt, 1)),
                                                 sqlite3_column_bytes16(m_stmt, 1) / 2));
                benchmark::DoNotOptimize(sqlite3_column_double(m_stmt, 2));
            }
            sqlite3_reset(m_stmt);
            return sqlite3_changes64(m_sqlite);
        }
        const QByteArray a = QByteArray::number(id);
        const QByteArray b = nome ? nome->toUtf8() : QByteArray();
        const QByteArray c = peso ? QByteArray::number(*peso, 'g', 17) : QByteArray();
        const char *bySlot[] = {a.constData(), b.constData(), c.constData()};
        const char *values[3];
        for (size_t k = 0; k < m_statement.takes.size(); ++k)
            values[k] = bySlot[m_statement.takes[k]];
        PGresult *r = PQexecPrepared(m_pg, "bench_raw", int(m_statement.takes.size()), values, nullptr, nullptr, 0);
        for (int row = 0; row < PQntuples(r); ++row) {
            benchmark::DoNotOptimize(QByteArray(PQgetvalue(r, row, 0)).toLongLong());
            benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, row, 1)));
            benchmark::DoNotOptimize(QByteArray(PQgetvalue(r, row, 2)).toDouble());
        }
        const qint64 changed = QByteArray(PQcmdTuples(r)).toLongLong();
        PQclear(r);
        return changed;
    }

private:
    db::Engine m_engine;
    RawStatement m_statement;
    sqlite3 *m_sqlite = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    PGconn *m_pg = nullptr;
};

// Elapsed time and this thread's processor time, in microseconds. The
// processor time is what the work costs on a busy machine when the engine runs
// in this thread (SQLite); with a server (PostgreSQL) the elapsed time counts.
struct Stamp {
    double wall, cpu;
    static Stamp now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        const auto w = std::chrono::steady_clock::now().time_since_epoch();
        return {std::chrono::duration<double, std::micro>(w).count(), t.tv_sec * 1e6 + t.tv_nsec / 1e3};
    }
};

// Times batches of the layer and of the raw API in turn and reports both.
template <class Layer, class RawWork>
void compare(benchmark::State &state, Layer &&layer, RawWork &&raw)
{
    double layerWall = 0, layerCpu = 0, rawWall = 0, rawCpu = 0;
    bool layerFirst = true;
    for (auto _ : state) {
        const Stamp t0 = Stamp::now();
        for (int i = 0; i < kBatch; ++i)
            layerFirst ? layer() : raw();
        const Stamp t1 = Stamp::now();
        for (int i = 0; i < kBatch; ++i)
            layerFirst ? raw() : layer();
        const Stamp t2 = Stamp::now();
        (layerFirst ? layerWall : rawWall) += t1.wall - t0.wall;
        (layerFirst ? layerCpu : rawCpu) += t1.cpu - t0.cpu;
        (layerFirst ? rawWall : layerWall) += t2.wall - t1.wall;
        (layerFirst ? rawCpu : layerCpu) += t2.cpu - t1.cpu;
        layerFirst = !layerFirst;
    }
    const double n = double(state.iterations()) * kBatch;
    state.counters["layer_us"] = layerWall / n;
    state.counters["raw_us"] = rawWall / n;
    state.counters["ratio"] = layerWall / rawWall;
    state.counters["layer_cpu_us"] = layerCpu / n;
    state.counters["raw_cpu_us"] = rawCpu / n;
    state.counters["cpu_ratio"] = layerCpu / rawCpu;
}

void BM_OpenByKey(benchmark::State &state)
{
    prepare(engineOf(state));
    {
        db::Query q;
        q.setSql(kSelect);
        Raw raw(engineOf(state), kSelect);
        int id = 0;
        compare(
            state,
            [&] {
                q.paramByName("id").setInteger(id++ % kRows + 1);
                q.open();
                benchmark::DoNotOptimize(q.fieldByName("peso").asFloat());
                q.close();
            },
            [&] { raw.run(id++ % kRows + 1); });
    }
    g_db.reset();
}

void BM_Insert(benchmark::State &state)
{
    prepare(engineOf(state));
    {
        // One transaction around the run: the commit's cost is the engine's,
        // not the layer's, and would hide the difference.
        g_db->database().startTransaction();
        db::Query q;
        q.setSql(kInsert);
        Raw raw(engineOf(state), kInsert);
        const QString nome = QStringLiteral("linha nova");
        double peso = 1.5;
        qint64 id = 0;
        compare(
            state,
            [&] {
                q.paramByName("id").setInteger(++id);
                q.paramByName("nome").setString(nome);
                q.paramByName("peso").setFloat(peso);
                benchmark::DoNotOptimize(q.execSql());
            },
            [&] { benchmark::DoNotOptimize(raw.run(++id, &nome, &peso)); });
        g_db->database().rollback();
    }
    g_db.reset();
}

void BM_CachedUpdate(benchmark::State &state)
{
    prepare(engineOf(state));
    {
        g_db->database().startTransaction();
        db::UpdateSql upd;
        upd.modifySql = {kUpdate};
        db::Query q;
        q.setSql("SELECT id, nome, peso FROM velko.b_rows WHERE id = 7");
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
        Raw raw(engineOf(state), kUpdate);
        const QString nome = QStringLiteral("linha 8");
        double peso = 0;
        compare(
            state,
            [&] {
                q.edit();
                q.fieldByName("peso").setValue(peso += 0.5);
                q.post();
                q.applyUpdates();
                q.commitUpdates();
            },
            [&] {
                peso += 0.5;
                if (raw.run(8, &nome, &peso) != 1)
                    state.SkipWithError("raw update found no row");
            });
        g_db->database().rollback();
    }
    g_db.reset();
}

// The engine session alone (no dataset): what binding and the statement
// cache cost apart from the rows a dataset keeps.
void BM_EngineOnly(benchmark::State &state)
{
    prepare(engineOf(state));
    {
        db::EngineSession &es = g_db->database().engineSession();
        const db::StatementText text(g_db->database().dialect().engineStatement(QString::fromLatin1(kSelect)).text);
        db::Param p("id");
        std::vector<db::BindValue> values(1);
        db::StatementResult out;
        Raw raw(engineOf(state), kSelect);
        int id = 0;
        compare(
            state,
            [&] {
                p.setInteger(id++ % kRows + 1);
                values[0] = db::BindValue(p);
                es.run(text, values, true, out);
                benchmark::DoNotOptimize(out.rows.size());
            },
            [&] { raw.run(id++ % kRows + 1); });
    }
    g_db.reset();
}
BENCHMARK(BM_EngineOnly)->Apply(bench_support::engines);
BENCHMARK(BM_OpenByKey)->Apply(bench_support::engines);
BENCHMARK(BM_Insert)->Apply(bench_support::engines);
BENCHMARK(BM_CachedUpdate)->Apply(bench_support::engines);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::run<QCoreApplication>(argc, argv);
}
