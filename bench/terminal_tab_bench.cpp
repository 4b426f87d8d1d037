// A program's output drawn by a terminal tab, beside another terminal emulator drawing the same
// output: `cat` of a 100 MB file in a tab (pseudo-terminal, libvterm, the view painting a frame at a
// time) and `xterm -e cat` of it, in turns, both on the same X server. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/terminal_tab_bench
// hyperfine is not on this machine, so the two take turns in one run of this program instead.
// Lays out text: runs under a GUI application.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include "features/terminal/pty_process.h"
#include "features/terminal/terminal_model.h"
#include "features/terminal/terminal_view.h"
#include "support/big_file.h"
#include "support/paired_runs.h"

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

// 100 MB of 80-character lines, as a build log or a listing prints them.
const QString &bigFile() {
    static const QString path = bench_support::writeBigFile(
        "lines.txt", "terminal throughput 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRS\n", kFileBytes);
    return path;
}

// The tab: the program on a pseudo-terminal, its output parsed into the screen, the view painting.
int catInTab(const QString &path) {
    pelto::TerminalModel model(80, 24);
    pelto::TerminalView view;
    view.resize(800, 480);
    view.setModel(&model, true);
    view.show();
    std::unique_ptr<pelto::PtyProcess> process =
        pelto::PtyProcess::startProgram("cat", {path}, model.columns(), model.rows(), QString());
    QObject::connect(process.get(), &pelto::PtyProcess::output, &model, &pelto::TerminalModel::write);
    QEventLoop loop;
    QObject::connect(process.get(), &pelto::PtyProcess::exited, &loop, &QEventLoop::quit);
    loop.exec();
    // What was still queued reaches the screen before the clock stops.
    QApplication::processEvents();
    return model.lineText(model.scrollbackCount() + model.rows() - 2).startsWith("terminal throughput") ? 0 : 1;
}

int catInXterm(const QString &path) {
    QProcess xterm;
    xterm.start("xterm", {"-geometry", "80x24", "-e", "cat", path});
    return xterm.waitForFinished(600000) && xterm.exitCode() == 0 ? 0 : 1;
}

void BM_CatInTabBesideXterm(benchmark::State &state) {
    const QString path = bigFile();
    if (QStandardPaths::findExecutable("xterm").isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs xterm and an X server (run under xvfb-run)");
        return;
    }
    bench_support::takeTurns(
        state, [&] { return catInTab(path); }, [&] { return catInXterm(path); },
        [](int mine, int theirs) {
            return mine == 0 && theirs == 0 ? std::string() : std::string("a side did not show the whole file");
        });
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

}  // namespace

BENCHMARK(BM_CatInTabBesideXterm)->Unit(benchmark::kMillisecond)->Iterations(3);
