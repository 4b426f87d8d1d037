// Writing a 200-file change (100-line files, a few lines changed in each) all or nothing, beside
// `git apply` of the same change as one unified diff in the same run. Both start from the old
// files, put back untimed before each round; git's figures include starting the process.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "agent/tools/line_diff.h"
#include "agent/tools/patch_writer.h"

namespace {

// Times two ways of making the same change to the same files: writeChangesSync takes the old and
// new texts from memory, while git reads a patch file. Both benchmarks share one Change, built on
// first use, and call putBackOldFiles before every round, because a round leaves the new texts on
// disk.
constexpr int fileCount = 200;
constexpr int fileLines = 100;

struct Change {
    QTemporaryDir folder;
    std::vector<pelto::tools::FileChange> changes;
    QString patchPath;
};

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// The static owns the temporary folder, so the files and the patch last until the program ends.
// The patch lies beside src, outside the files being changed.
Change &change() {
    static Change made = [] {
        Change c;
        QString patch;
        for (int f = 0; f < fileCount; ++f) {
            QString before;
            QString after;
            for (int i = 0; i < fileLines; ++i) {
                const QString line = QStringLiteral("    value%1 = compute(%2);\n").arg(i).arg(f);
                before += line;
                after += i % 20 == 7 ? QStringLiteral("    changed%1();\n").arg(i) : line;
            }
            const QString name = QStringLiteral("src/f%1.txt").arg(f);
            c.changes.push_back({c.folder.filePath(name), before, after});
            patch += QStringLiteral("--- a/%1\n+++ b/%1\n").arg(name) + pelto::tools::unifiedDiff(before, after, {});
            // Without a final newline the next file's `---` header would run on from the last hunk
            // line.
            if (!patch.endsWith(u'\n'))
                patch += u'\n';
        }
        c.patchPath = c.folder.filePath(QStringLiteral("change.diff"));
        writeFile(c.patchPath, patch.toUtf8());
        return c;
    }();
    return made;
}

// Also creates src before the first round. Every change must carry its old content, which is
// dereferenced unchecked. Without this step a second `git apply` would fail, as the lines it
// removes would be gone.
void putBackOldFiles(const Change &c) {
    QDir().mkpath(c.folder.filePath(QStringLiteral("src")));
    for (const pelto::tools::FileChange &each : c.changes)
        writeFile(each.path, each.oldContent->toUtf8());
}

void BM_WriteChanges(benchmark::State &state) {
    Change &c = change();
    for (auto _ : state) {
        state.PauseTiming();
        putBackOldFiles(c);
        state.ResumeTiming();
        const Json result = pelto::tools::writeChangesSync(c.changes);
        if (!result.contains("files"))
            state.SkipWithError("the change was not written");
    }
}
BENCHMARK(BM_WriteChanges)->Unit(benchmark::kMillisecond);

void BM_GitApply(benchmark::State &state) {
    Change &c = change();
    for (auto _ : state) {
        state.PauseTiming();
        putBackOldFiles(c);
        state.ResumeTiming();
        QProcess git;
        git.setWorkingDirectory(c.folder.path());
        // The patch names files as a/src/..., and git strips the first component, so it has to run
        // in the folder that holds src. No repository is needed for a plain apply.
        git.start(QStringLiteral("git"), {QStringLiteral("apply"), c.patchPath});
        if (!git.waitForFinished(60000) || git.exitCode() != 0)
            state.SkipWithError("git apply failed");
    }
}
BENCHMARK(BM_GitApply)->Unit(benchmark::kMillisecond);

}  // namespace
