// The git client's status read of a large repository (50,000 files, 1,000 of them changed), side
// by side with a shell script that runs the same git commands one after another with the same
// options and environment. The repository is generated once per run, from a fixed seed, in a
// temporary folder.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "features/git/git_client.h"
#include "support/generated_tree.h"

namespace {

// 500 folders of 100 files give the 50,000 committed files. Both picks below draw from these
// ranges, so a drawn path always names a generated file.
constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 100;  // 50,000 files
// Must stay well below the number of files: nine in ten changes each claim a committed file of
// their own.
constexpr int kChanges = 1000;

using namespace bench_support;

// The repository: every file committed, then 1,000 changes of every kind: edits, edits that are
// staged, deletions, renames and new untracked files.
struct LargeRepository {
    // Members are initialised in the order they are declared, and the two paths below read `dir`,
    // so it has to stay first. Its destructor removes the folder with everything in it.
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/repo");
    QString script = dir.path() + QStringLiteral("/status.sh");

    LargeRepository() {
        // Contents and picks all draw from this one engine, so adding or moving a draw changes
        // everything generated after it.
        std::mt19937 random(20240518);
        QDir().mkpath(root);
        git(root, {"init", "--quiet", "-b", "main"});
        // A commit needs an author; setting one in the repository keeps the run independent of the
        // machine's own git settings.
        git(root, {"config", "user.name", "Bench"});
        git(root, {"config", "user.email", "bench@example.com"});
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path = root + QStringLiteral("/src/module%1").arg(folder);
            QDir().mkpath(path);
            for (int file = 0; file < kFilesPerFolder; ++file)
                writeFile(path + QStringLiteral("/file%1.txt").arg(file), someLines(random, 5 + int(random() % 20)));
        }
        git(root, {"add", "--all"});
        // This commit is the HEAD that the later changes, and the script's `diff HEAD`, are
        // measured against.
        git(root, {"commit", "--quiet", "-m", "all files"});

        std::uniform_int_distribution<int> pickFolder(0, kFolders - 1), pickFile(0, kFilesPerFolder - 1);
        QSet<QString> touched;
        // Gives a committed file that no earlier change has used, drawing again on a repeat.
        // Without this an edit could recreate a deleted file, or `git mv` could be asked for one
        // already gone. It would loop forever once all 50,000 paths were taken; 900 are asked for.
        const auto fresh = [&] {
            for (;;) {
                const QString path =
                    QStringLiteral("src/module%1/file%2.txt").arg(pickFolder(random)).arg(pickFile(random));
                if (!touched.contains(path)) {
                    touched.insert(path);
                    return path;
                }
            }
        };
        for (int i = 0; i < kChanges; ++i) {
            // The last digit of `i` picks the kind, so 1,000 changes are 600 edits, 100 staged
            // edits, 100 deletions, 100 renames and 100 untracked files.
            const int kind = i % 10;
            if (kind < 6) {  // edited
                writeFile(root + u'/' + fresh(), someLines(random, 8));
            } else if (kind == 6) {  // edited and staged
                const QString path = fresh();
                writeFile(root + u'/' + path, someLines(random, 8));
                git(root, {"add", path});
            } else if (kind == 7) {  // deleted
                QFile::remove(root + u'/' + fresh());
            } else if (kind == 8) {  // renamed
                const QString path = fresh();
                git(root, {"mv", path, path + QStringLiteral(".moved")});
            } else {  // new, untracked
                // `i` ends in 9 here, giving new9.txt to new999.txt: no name repeats, and they lie
                // beside the module folders, so they meet no committed file.
                writeFile(root + QStringLiteral("/src/new%1.txt").arg(i), someLines(random, 12));
            }
        }

        // The client's commands, one after another, with its options and environment.
        writeFile(script, QByteArrayLiteral(
                              "#!/bin/sh\n"
                              "export GIT_TERMINAL_PROMPT=0 GIT_OPTIONAL_LOCKS=0\n"
                              "g() { git -c core.quotePath=false -c color.ui=false -c color.diff=false \"$@\"; }\n"
                              "cd \"$1\"\n"
                              "g rev-parse --show-toplevel --git-path MERGE_HEAD --git-path MERGE_MSG "
                              "--git-path rebase-merge --git-path rebase-apply > /dev/null\n"
                              "g status --porcelain=v2 --branch -z --untracked-files=all > /dev/null\n"
                              "g remote > /dev/null\n"
                              "g diff HEAD --numstat -z > /dev/null\n"
                              "g stash list > /dev/null\n"));
    }
};

// Built on the first call, which both benchmarks make before their timed loop, and then shared, so
// neither may change the working tree.
LargeRepository &largeRepository() {
    static LargeRepository repository;
    return repository;
}

// The references must outlive the coroutine; the caller's locals do, as it waits for the loop to
// quit. `folder` is taken by value, so the coroutine keeps its own copy. A read that gives no
// status sets `files` to -1.
QCoro::Task<void> readStatus(const pelto::GitClient &client, QString folder, qsizetype &files, QEventLoop &loop) {
    QCoro::Task<std::optional<pelto::GitStatus>> reading = client.status(folder);
    const std::optional<pelto::GitStatus> status = co_await reading;
    files = status ? qsizetype(status->files.size()) : -1;
    loop.quit();
}

void BM_GitClientStatus(benchmark::State &state) {
    const LargeRepository &repository = largeRepository();
    const pelto::GitClient client;
    qsizetype files = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QCoro::Task<void> reading = readStatus(client, repository.root, files, loop);
        // If the read finished without suspending, quit() has already run on a loop that was not
        // yet running and had no effect, so exec() would wait forever.
        if (!reading.isReady())
            loop.exec();
    }
    // Checks the last turn's count. The -1 of a failed read is below 1,000 too, so it also ends up
    // here.
    if (files < kChanges)
        state.SkipWithError("the status lists fewer files than were changed");
    state.counters["files"] = double(files);
}
// Wall time, because the CPU time of this process would leave out the work done in git's
// processes.
BENCHMARK(BM_GitClientStatus)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// Each turn starts a new shell, so the figure includes starting it as well as every git process it
// runs.
void BM_ShellScriptSameCommands(benchmark::State &state) {
    const LargeRepository &repository = largeRepository();
    for (auto _ : state) {
        QProcess shell;
        // The repository's path arrives in the script as `$1`, where it changes folder before the
        // first git command.
        shell.start(QStringLiteral("/bin/sh"), {repository.script, repository.root});
        // -1 waits without limit; the default would give up after 30 seconds.
        shell.waitForFinished(-1);
        if (shell.exitCode() != 0)
            state.SkipWithError("the script failed");
    }
}
BENCHMARK(BM_ShellScriptSameCommands)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

}  // namespace
