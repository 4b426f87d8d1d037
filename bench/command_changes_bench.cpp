// What it costs to watch a shell command for file changes: a mark before and a comparison after a
// command that changes nothing, on a project of 100,000 files, taking turns with git staging the
// same tree into an index it keeps from run to run and writing it (`git add -A && git write-tree`),
// as a user's repository keeps its index. Both sides start warm: the app's private repository and
// the peer's index have each staged the tree once before the first turn, and every turn checks
// that the app's tree is the one git wrote. The project is generated once per run, from a fixed
// seed, in a temporary folder. The app is measured twice: as it runs (status answers where the
// folder's file system keeps folder times) and staging the whole folder at every step, as it does
// elsewhere.
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "agent/tools/command_changes.h"
#include "support/generated_tree.h"
#include "support/paired_runs.h"

namespace {

using namespace bench_support;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;  // 100,000 files

struct LargeProject {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/project");
    QString checkpoints = dir.path() + QStringLiteral("/checkpoints");
    QString peerGitDir = dir.path() + QStringLiteral("/peer.git");
    QString script = dir.path() + QStringLiteral("/stage.sh");

    LargeProject() {
        std::mt19937 random(20261217);
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path = root + QStringLiteral("/src/module%1").arg(folder);
            for (int file = 0; file < kFilesPerFolder; ++file)
                writeFile(path + QStringLiteral("/file%1.txt").arg(file), someLines(random, 3 + int(random() % 12)));
        }
        git(dir.path(), {"init", "--bare", "--quiet", peerGitDir});
        // The peer: git's own steps with the same options and environment, on an index that stays.
        writeFile(script, QByteArrayLiteral("#!/bin/sh\n"
                                            "export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null "
                                            "GIT_TERMINAL_PROMPT=0 GIT_OPTIONAL_LOCKS=0\n"
                                            "work=\"$1\" gitdir=\"$2\"\n"
                                            "cd \"$work\"\n"
                                            "g() { git --git-dir \"$gitdir\" -c core.autocrlf=false -c "
                                            "core.safecrlf=false -c core.quotepath=false \"$@\"; }\n"
                                            "g --work-tree \"$work\" add -A . && g write-tree\n"));
        // The peer's first staging hashes every file, as the app's first mark does.
        stage();
    }

    // The tree git wrote, or empty when the script failed.
    QString stage() const {
        const Ran ran = runProgram(QStringLiteral("/bin/sh"), {script, root, peerGitDir}, root);
        return ran.ok ? QString::fromLatin1(ran.out).trimmed() : QString();
    }
};

LargeProject &largeProject() {
    static LargeProject project;
    return project;
}

struct Watched {
    std::optional<pelto::tools::CommandMark> mark;
    qsizetype changes = -1;
};

QCoro::Task<void> markAndCompare(pelto::tools::CommandChanges &changes, QString folder, Watched &watched,
                                 QEventLoop &loop) {
    QCoro::Task<std::optional<pelto::tools::CommandMark>> marking = changes.mark(folder);
    watched.mark = co_await marking;
    if (watched.mark) {
        QCoro::Task<std::vector<pelto::tools::FileChange>> comparing = changes.since(*watched.mark);
        watched.changes = qsizetype((co_await comparing).size());
    }
    loop.quit();
}

Watched watchNoOpCommand(pelto::tools::CommandChanges &changes, const QString &folder) {
    Watched watched;
    QEventLoop loop;
    QCoro::Task<void> running = markAndCompare(changes, folder, watched, loop);
    if (!running.isReady())
        loop.exec();
    return watched;
}

void measureAgainstGit(benchmark::State &state, pelto::tools::StatusCheck check, const QString &name) {
    const LargeProject &project = largeProject();
    // The first staging of 100,000 files may pass the app's time limit on a busy machine; the
    // steady state after it is what is measured.
    pelto::tools::CommandChanges changes(project.checkpoints + u'-' + name, QStringLiteral("git"),
                                         std::chrono::minutes(5), check);
    watchNoOpCommand(changes, project.root);
    takeTurns(
        state, [&] { return watchNoOpCommand(changes, project.root); }, [&] { return project.stage(); },
        [](const Watched &app, const QString &peerTree) -> std::string {
            if (!app.mark)
                return "the app took no mark";
            if (app.changes != 0)
                return "the app saw a command that changed nothing change files";
            if (peerTree.isEmpty())
                return "git add or write-tree failed";
            if (app.mark->tree != peerTree)
                return "the app's tree " + app.mark->tree.toStdString() + " is not git's " + peerTree.toStdString();
            return {};
        });
}

void BM_CommandChangesOverGitAddWriteTree(benchmark::State &state) {
    if (!pelto::tools::folderTimesTellEntryChanges(largeProject().root))
        state.SkipWithError("the project's file system keeps no folder times git's cache can trust");
    else
        measureAgainstGit(state, pelto::tools::StatusCheck::whereFolderTimesHold, QStringLiteral("status"));
}
BENCHMARK(BM_CommandChangesOverGitAddWriteTree)->Unit(benchmark::kMillisecond)->MinTime(8.0)->UseRealTime();

void BM_CommandChangesStagingEveryStepOverGitAddWriteTree(benchmark::State &state) {
    measureAgainstGit(state, pelto::tools::StatusCheck::never, QStringLiteral("staging"));
}
BENCHMARK(BM_CommandChangesStagingEveryStepOverGitAddWriteTree)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(8.0)
    ->UseRealTime();

}  // namespace
