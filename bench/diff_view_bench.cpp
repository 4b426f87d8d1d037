// Lays out text: runs under a GUI application.
//
// The diff view on a 10,000-line diff beside `git diff --no-index` writing that diff, in turns
// within one benchmark. Two diffs: two 5,000-line files that differ on every line (one hunk of
// 5,000 removed and 5,000 added lines; git searches for common lines and finds none), and a new
// file of 10,000 lines (git has nothing to search, only lines to write). The app's side is what a card does when the
// diff arrives: parse the text (2,000 rows numbered, the rest counted), lay out the view unified
// and side by side at a wide width, and paint the first screen of each. Git's side includes
// starting it. Every turn checks that the view numbered what git wrote.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "features/git/diff_view.h"
#include "support/paired_runs.h"

namespace {

using namespace bench_support;

constexpr int fileLines = 5000;

struct Fixture {
    QTemporaryDir folder;
    QString diff;

    explicit Fixture(bool newFile) {
        QByteArray oldText, newText;
        for (int i = 0; i < fileLines; ++i) {
            const QByteArray value =
                "    int value" + QByteArray::number(i) + " = compute(" + QByteArray::number(i * 7) + ");\n";
            const QByteArray total =
                "    long total" + QByteArray::number(i) + " = sum(" + QByteArray::number(i * 3) + ", 1);\n";
            if (newFile) {
                newText += value + total;
            } else {
                oldText += value;
                newText += total;
            }
        }
        write("old.txt", oldText);
        write("new.txt", newText);
        const Ran ran = gitDiff();
        if (!ran.ok)
            qFatal("git diff failed: %s", ran.err.constData());
        diff = QString::fromUtf8(ran.out);
    }
    void write(const char *name, const QByteArray &text) const {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", name);
    }
    Ran gitDiff() const {
        // git answers 1 when the files differ.
        return runProgram(QStringLiteral("git"), {"diff", "--no-index", "--no-color", "old.txt", "new.txt"},
                          folder.path(), {}, 1);
    }
};

struct Shown {
    qsizetype rows = 0;
    qsizetype hidden = 0;
};

Shown layOut(const QString &diff, QImage &screen) {
    Shown shown;
    for (const pelto::DiffLayout layout : {pelto::DiffLayout::unified, pelto::DiffLayout::split}) {
        pelto::DiffView view(diff, layout);
        view.heightForWidth(screen.width());
        QPainter painter(&screen);
        view.paint(painter, screen.rect());
        shown = {qsizetype(view.parsed().rows.size()), view.parsed().hiddenLines()};
    }
    return shown;
}

void BM_DiffViewOverGitDiff(benchmark::State &state, bool newFile) {
    const Fixture fixture(newFile);
    QImage screen(1000, 700, QImage::Format_ARGB32_Premultiplied);
    takeTurns(
        state, [&] { return layOut(fixture.diff, screen); }, [&] { return fixture.gitDiff(); },
        [&](const Shown &shown, const Ran &git) -> std::string {
            if (!git.ok || git.out.size() != fixture.diff.toUtf8().size())
                return "git wrote another diff";
            // The body: one hunk header and 10,000 lines.
            if (shown.rows != pelto::diffRowLimit || shown.rows + shown.hidden != 2 * fileLines + 1)
                return "the view numbered " + std::to_string(shown.rows) + " rows and hid " +
                       std::to_string(shown.hidden);
            return {};
        });
}

}  // namespace

BENCHMARK_CAPTURE(BM_DiffViewOverGitDiff, every_line_replaced, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DiffViewOverGitDiff, new_file, true)->Unit(benchmark::kMillisecond)->MinTime(3.0);
