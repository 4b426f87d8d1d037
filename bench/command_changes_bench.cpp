// What it costs to watch a shell command for file changes: a mark before and a comparison after a
// command that changes nothing, on a project of 100,000 files, side by side with git staging the
// same tree into a fresh index and writing it (`git add -A && git write-tree`). The project is
// generated once per run, from a fixed seed, in a temporary folder.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "agent/tools/command_changes.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;  // 100,000 files

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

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
            QDir().mkpath(path);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                QByteArray text;
                for (int line = 0, lines = 3 + int(random() % 12); line < lines; ++line)
                    text += "line " + QByteArray::number(quint32(random())) + '\n';
                writeFile(path + QStringLiteral("/file%1.txt").arg(file), text);
            }
        }
        QProcess init;
        init.start(QStringLiteral("git"), {"init", "--bare", "--quiet", peerGitDir});
        init.waitForFinished(-1);
        // The peer: the same steps with a fresh index each time, with the same options.
        writeFile(script,
                  QByteArrayLiteral("#!/bin/sh\n"
                                    "export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null "
                                    "GIT_TERMINAL_PROMPT=0 GIT_OPTIONAL_LOCKS=0\n"
                                    "work=\"$1\" gitdir=\"$2\"\n"
                                    "export GIT_INDEX_FILE=\"$gitdir/fresh-index\"\n"
                                    "rm -f \"$GIT_INDEX_FILE\"\n"
                                    "cd \"$work\"\n"
                                    "g() { git --git-dir \"$gitdir\" -c core.autocrlf=false -c core.safecrlf=false "
                                    "-c core.quotepath=false \"$@\"; }\n"
                                    "g --work-tree \"$work\" add -A . && g write-tree > /dev/null\n"));
    }
};

LargeProject &largeProject() {
    static LargeProject project;
    return project;
}

QCoro::Task<void> markAndCompare(pelto::tools::CommandChanges &changes, QString folder, qsizetype &found, bool &marked,
                                 QEventLoop &loop) {
    QCoro::Task<std::optional<pelto::tools::CommandMark>> marking = changes.mark(folder);
    const std::optional<pelto::tools::CommandMark> mark = co_await marking;
    marked = mark.has_value();
    if (mark) {
        QCoro::Task<std::vector<pelto::tools::FileChange>> comparing = changes.since(*mark);
        found = qsizetype((co_await comparing).size());
    }
    loop.quit();
}

void BM_CommandChangesMarkAndCompare(benchmark::State &state) {
    const LargeProject &project = largeProject();
    // The first staging of 100,000 files may pass the app's time limit on a busy machine; the
    // steady state after it is what is measured.
    pelto::tools::CommandChanges changes(project.checkpoints, QStringLiteral("git"), std::chrono::minutes(5));
    qsizetype found = 0;
    bool marked = true;
    // The first mark of a folder creates its repository and hashes every file once; the steady
    // state, which every later command pays, is what counts.
    {
        QEventLoop loop;
        QCoro::Task<void> first = markAndCompare(changes, project.root, found, marked, loop);
        if (!first.isReady())
            loop.exec();
    }
    for (auto _ : state) {
        QEventLoop loop;
        QCoro::Task<void> running = markAndCompare(changes, project.root, found, marked, loop);
        if (!running.isReady())
            loop.exec();
    }
    if (!marked || found != 0)
        state.SkipWithError("the mark failed or a no-op command seemed to change files");
}
BENCHMARK(BM_CommandChangesMarkAndCompare)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_GitAddAndWriteTreeFreshIndex(benchmark::State &state) {
    const LargeProject &project = largeProject();
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {project.script, project.root, project.peerGitDir});
        shell.waitForFinished(-1);
        if (shell.exitCode() != 0)
            state.SkipWithError("the script failed");
    }
}
BENCHMARK(BM_GitAddAndWriteTreeFreshIndex)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

}  // namespace
