#pragma once

// The engines a database benchmark runs on: the embedded one always, the
// server when the run has one (VELKO_TEST_PG).
#include "TestSuiteDb.h"

#include <benchmark/benchmark.h>

namespace bench_support {

inline void engines(benchmark::internal::Benchmark *b)
{
    b->ArgName("engine");
    b->Arg(int(db::Engine::SQLite));
    if (testing_support::engineAvailable(db::Engine::PostgreSQL))
        b->Arg(int(db::Engine::PostgreSQL));
}

} // namespace bench_support
