#pragma once

// What the benchmarks share: wall time, resident memory, and timing a piece of work against a
// reference that does the same with bare statements, alternately, so both see the same caches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace bench {

inline long rssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

inline double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reports ms and bare_ms per iteration, their ratio vs_bare and the largest growth of resident
// memory one piece of work caused.
template <typename Work, typename Reference> void compare(benchmark::State& state, Work work, Reference reference)
{
    double workTotal = 0, referenceTotal = 0;
    long rssGrowth = 0;
    for (auto _ : state) {
        const long before = rssKb();
        auto t0 = std::chrono::steady_clock::now();
        work();
        workTotal += seconds(t0);
        rssGrowth = std::max(rssGrowth, rssKb() - before);
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        reference();
        referenceTotal += seconds(t0);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ms"] = workTotal / n * 1000;
    state.counters["bare_ms"] = referenceTotal / n * 1000;
    state.counters["vs_bare"] = workTotal / referenceTotal;
    state.counters["rss_growth_MB"] = double(rssGrowth) / 1024.0;
}

} // namespace bench
