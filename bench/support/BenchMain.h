#pragma once

// What every benchmark program shares: Google Benchmark run inside a Qt
// application object (the data layer, timers and widgets need one).
#include <benchmark/benchmark.h>

namespace bench_support {

// Runs the registered benchmarks; App is QCoreApplication or QApplication.
template <typename App>
int run(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
