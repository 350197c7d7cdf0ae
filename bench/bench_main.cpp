// qov_bench: Google Benchmark's runner. Each benchmark sets up its own quiet stand-in host.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
