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

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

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

// Runs the benchmark program again (args: its argv as it was started) on an X display of its
// own: under xvfb-run, with QT_QPA_PLATFORM=xcb. Its output goes where this one's goes.
inline int runAgainOnX(const std::vector<std::string> &args)
{
    std::printf("\n==== the same on an X display (Xvfb) ====\n");
    std::fflush(stdout);
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<std::string> line{"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp"};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char *> childArgv;
    for (std::string &a : line)
        childArgv.push_back(a.data());
    childArgv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "xvfb-run", nullptr, nullptr, childArgv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid) {
        std::printf("the run on an X display FAILED: xvfb-run could not be started\n");
        return 1;
    }
    // The run's own exit status: not 0 when it failed or one of its checks did.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The main() of a benchmark that draws: an offscreen application with the Korean fonts, the
// benchmarks, then `report` with the times for the ratios.
//
// With alsoOnX, and QT_QPA_PLATFORM not set, the same benchmark then runs once more on an X
// display: the program starts itself again under a server of its own (xvfb-run) with
// QT_QPA_PLATFORM=xcb and the same arguments. Where the platform is chosen by QT_QPA_PLATFORM,
// only that one runs. platformLabel() tells the report which it is.
inline int runDrawingBenchmarks(int argc, char **argv, const std::function<void(RatioReporter &)> &report,
                                bool alsoOnX = false)
{
    const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const std::vector<std::string> args(argv, argv + argc); // before Google Benchmark takes its flags out
    if (!chosen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication app(argc, argv);
        registerKoreanFonts();
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        report(reporter);
        benchmark::Shutdown();
    }
    if (chosen || !alsoOnX)
        return 0;
    return runAgainOnX(args);
}

// "offscreen" or "X" (the xcb platform): where the figures were taken.
inline std::string platformLabel()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") ? std::string("X")
                                                                    : QGuiApplication::platformName().toStdString();
}

// Paints what is pending and makes sure it has reached the window system: on X, the server
// has drawn every request sent so far (a round trip after the backing store's flush); offscreen
// the backing store's picture is the window's, so painting it is all there is.
inline void processEventsAndFlush()
{
    QCoreApplication::processEvents();
    QGuiApplication::sync();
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
