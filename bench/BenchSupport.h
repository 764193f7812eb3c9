#pragma once

#include <string>

namespace wek::bench
{
/** Asks the benchmark main to print, after the run, the ratio of the real time of the benchmark
    named `measured` to the one named `reference` (full names as Google Benchmark prints them). */
bool registerRatio (const std::string& measured, const std::string& reference);
} // namespace wek::bench

#define WEK_BENCH_CONCAT_INNER(a, b) a##b
#define WEK_BENCH_CONCAT(a, b) WEK_BENCH_CONCAT_INNER (a, b)
/** Registers a ratio to print; use at namespace scope. */
#define WEK_BENCH_RATIO(measured, reference) \
    static const bool WEK_BENCH_CONCAT (wekBenchRatio, __LINE__) = ::wek::bench::registerRatio (measured, reference)
