// The approval check of a command that names files through a glob, `cat src/**/*.c`, on a
// generated tree of 100,000 files, side by side with bash expanding the same glob with globstar
// (`bash -O globstar -c 'echo src/**/*.c'`) in the same folder. The check lists at most 2,000 paths
// per glob component and tests each against the project folder and the secret-file rules; bash
// walks the whole tree.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "agent/permissions/command_rules.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;  // 100,000 files

struct LargeTree {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/project");

    LargeTree() {
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path = root + QStringLiteral("/src/module%1").arg(folder);
            QDir().mkpath(path);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                QFile out(path + QStringLiteral("/file%1.c").arg(file));
                if (!out.open(QIODevice::WriteOnly))
                    qFatal("cannot write %s", qPrintable(out.fileName()));
            }
        }
    }
};

const LargeTree &tree() {
    static const LargeTree made;
    return made;
}

void BM_ApprovalCheckOfGlobbedCat(benchmark::State &state) {
    const QString root = tree().root;
    const pelto::permissions::CommandApprovalInput input{{QStringLiteral("cat")}, {}, {}, false, root};
    for (auto _ : state) {
        const bool asks = pelto::permissions::commandNeedsApproval(QStringLiteral("cat src/**/*.c"), input);
        if (asks)
            state.SkipWithError("the check asked for files inside the project");
        benchmark::DoNotOptimize(asks);
    }
}
BENCHMARK(BM_ApprovalCheckOfGlobbedCat)->Unit(benchmark::kMillisecond);

void BM_BashGlobstarEcho(benchmark::State &state) {
    const QString root = tree().root;
    for (auto _ : state) {
        QProcess bash;
        bash.setWorkingDirectory(root);
        bash.start(QStringLiteral("bash"), {"-O", "globstar", "-c", "echo src/**/*.c"});
        bash.waitForFinished(-1);
        const QByteArray output = bash.readAllStandardOutput();
        if (bash.exitCode() != 0 || output.count(' ') + 1 != kFolders * kFilesPerFolder)
            state.SkipWithError("bash did not list every file");
        benchmark::DoNotOptimize(output.size());
    }
}
BENCHMARK(BM_BashGlobstarEcho)->Unit(benchmark::kMillisecond);

}  // namespace
