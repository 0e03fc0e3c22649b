#pragma once

#include "platform/Fonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <map>
#include <string>
#include <vector>

// Prints the usual table and keeps each benchmark's real time per iteration (ns), so that
// main() can print the ratios against the peer measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// The main() of a benchmark that draws: an offscreen application with the Korean fonts, the
// benchmarks, then `report` with the times for the ratios.
inline int runDrawingBenchmarks(int argc, char **argv, const std::function<void(RatioReporter &)> &report)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerKoreanFonts();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

// The operations taken in turn, `rounds` times over, each timed alone: the fastest time of
// each, in microseconds. Taken in turn, a busy machine slows all of them alike, so their
// ratios are steadier than those of runs one after another.
inline std::vector<double> fastestInTurn(int rounds, const std::vector<std::function<void()>> &work)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> best(work.size(), 1e300);
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < work.size(); ++i) {
            const auto start = Clock::now();
            work[i]();
            best[i] = std::min(best[i], std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    return best;
}
