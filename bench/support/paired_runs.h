#pragma once
// What the benchmarks that set the app beside another program share: the processor time a run
// costs (this process and the programs it waited for), running a program to its end, and turns
// taken within one benchmark, so that a change in the machine's load falls on both sides alike.
// A ratio is only worth reporting when both sides did the same work, so every turn's results are
// compared (untimed) and a difference fails the benchmark instead of giving a figure.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

#include "cpu_time.h"

namespace bench_support {

struct Ran {
    bool ok = false;  // started, ended normally, with an exit code the caller accepts
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end with `input` on its standard input (an empty one when none: rg reads
// its standard input when it is not a terminal and is given no path). Exit codes up to
// `worstAccepted` count as success (grep-like programs answer 1 for "nothing found").
inline Ran runProgram(const QString &program, const QStringList &arguments, const QString &folder,
                      const QByteArray &input = {}, int worstAccepted = 0) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Ran ran;
    ran.exitCode = process.exitCode();
    ran.ok = process.exitStatus() == QProcess::NormalExit && ran.exitCode >= 0 && ran.exitCode <= worstAccepted;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

// The app and its peer taking turns within each iteration. `app` and `peer` each do their work and
// return what they produced; `differs(appResult, peerResult)` says, untimed, how the two differ
// (empty when they are the same). Reported: the ratios of the two sides' clock and processor
// times, and each side's clock time per turn.
template <typename App, typename Peer, typename Differs>
void takeTurns(benchmark::State &state, const App &app, const Peer &peer, const Differs &differs) {
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0}, cpu[2] = {0, 0};
    const auto timed = [&](int side, const auto &work) {
        const double cpuBefore = cpuSeconds();
        const Clock::time_point start = Clock::now();
        auto result = work();
        seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        cpu[side] += cpuSeconds() - cpuBefore;
        return result;
    };
    for (auto _ : state) {
        const auto mine = timed(0, app);
        const auto theirs = timed(1, peer);
        state.PauseTiming();
        const std::string difference = differs(mine, theirs);
        state.ResumeTiming();
        if (!difference.empty()) {
            state.SkipWithError(("the two sides differ: " + difference).c_str());
            return;
        }
    }
    const double turns = double(state.iterations());
    state.counters["time_ratio"] = seconds[0] / seconds[1];
    state.counters["cpu_ratio"] = cpu[0] / cpu[1];
    state.counters["app_ms"] = seconds[0] * 1000 / turns;
    state.counters["peer_ms"] = seconds[1] * 1000 / turns;
}

}  // namespace bench_support
