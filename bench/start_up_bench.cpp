// Cold start to the first frame: a fresh `pelto` process until its window's first frame is on screen
// (PELTO_QUIT_AFTER_FIRST_FRAME ends it there), beside a bare Qt window of the same size that ends
// the same way. The two take turns within each iteration, so a change in the machine's load falls
// on both alike. Runs on the platform QT_QPA_PLATFORM names (offscreen in ./scripts/bench; an X
// display for the full cost of a real window).
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

QString beside(const QString &relative) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/") + relative;
}

// A home of its own, so no earlier run's data or the user's settings change what starts.
QProcessEnvironment freshHome() {
    static QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.remove(QStringLiteral("PELTO_DATA_DIR"));
    environment.insert(QStringLiteral("PELTO_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    return environment;
}

// Milliseconds from starting `program` until it has ended; the benchmark stops on a failed start.
double firstFrameMs(benchmark::State &state, const QString &program) {
    QProcess process;
    process.setProcessEnvironment(freshHome());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const Clock::time_point start = Clock::now();
    process.start(program, {});
    const bool finished = process.waitForFinished(30000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = !finished ? QStringLiteral("still running after 30 s")
                            : process.exitStatus() != QProcess::NormalExit
                                ? QStringLiteral("crashed")
                                : QStringLiteral("exit code %1").arg(process.exitCode());
        if (!finished)
            process.kill();
        state.SkipWithError(("no first frame from " + program + ": " + why).toStdString().c_str());
        return 0;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_FirstFramePeltoBesideBareQtWindow(benchmark::State &state) {
    const QString pelto = beside(QStringLiteral("../bin/pelto"));
    const QString bare = beside(QStringLiteral("bare_qt_window"));
    double peltoMs = 0, bareMs = 0;
    for (auto _ : state) {
        peltoMs += firstFrameMs(state, pelto);
        bareMs += firstFrameMs(state, bare);
    }
    const double runs = double(state.iterations());
    state.counters["pelto_ms"] = peltoMs / runs;
    state.counters["bare_qt_ms"] = bareMs / runs;
    state.counters["ratio"] = peltoMs / bareMs;
}
BENCHMARK(BM_FirstFramePeltoBesideBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
