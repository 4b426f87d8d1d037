// Listing the computer's processes for the process picker, with 1,000 processes running, beside the
// long `ps` command alone: the listing runs it, reads the short names from /proc meanwhile and parses both.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

#include "agent/tools/running_processes.h"
#include "shared/core/child_process.h"
#include "support/paired_runs.h"

namespace {

// 1,000 sleeping processes for the length of the program, ended with it.
struct Crowd {
    std::vector<std::unique_ptr<QProcess>> sleepers;
    Crowd() {
        for (int i = 0; i < 1000; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start("sleep", {"600"});
            sleepers.push_back(std::move(process));
        }
        for (auto &process : sleepers)
            process->waitForStarted();
    }
    ~Crowd() {
        for (auto &process : sleepers) {
            process->kill();
            process->waitForFinished();
        }
    }
};

void crowd() { static Crowd crowd; }

// The pids both sides saw, so a ratio is reported only when they listed the same crowd.
std::size_t listed() { return QCoro::waitFor(pelto::tools::listRunningProcesses()).size(); }

std::size_t longPs() {
    pelto::ChildProcessRequest request;
    request.program = "/usr/bin/ps";
    request.arguments = {"-A", "-ww", "-o", "pid=,ppid=,user=,stat=,%cpu=,rss=,lstart=,args="};
    request.environment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    const pelto::ChildProcessOutcome outcome = QCoro::waitFor(pelto::runChildProcess(std::move(request)));
    return std::size_t(outcome.output.count('\n'));
}

void BM_ListingBesideLongPs(benchmark::State &state) {
    crowd();
    bench_support::takeTurns(state, listed, longPs, [](std::size_t mine, std::size_t theirs) {
        // Other programs come and go between the two turns: up to 2 % either way.
        const std::size_t gap = mine > theirs ? mine - theirs : theirs - mine;
        return mine >= 1000 && gap * 50 <= theirs
                   ? std::string()
                   : "listed " + std::to_string(mine) + " beside " + std::to_string(theirs);
    });
}

}  // namespace

BENCHMARK(BM_ListingBesideLongPs)->Unit(benchmark::kMillisecond)->Iterations(20);
