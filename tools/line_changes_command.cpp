// `pelto-tools line-changes OLD NEW`: the changed regions the editor's gutter marks between a file
// as committed (OLD) and as edited (NEW), one a line in git's zero-context hunk-header form, to be
// set beside `git diff --no-index -U0 --diff-algorithm=myers OLD NEW`.
#include "features/git/git_line_changes.h"
#include "subcommand.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

// git names an empty side by the line before it, a non-empty one by its first line, 1-based, and
// leaves out a count of one.
QString side(qsizetype start, qsizetype end) {
    const qsizetype count = end - start;
    const QString first = QString::number(count == 0 ? start : start + 1);
    return count == 1 ? first : first + u',' + QString::number(count);
}

int lineChanges(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("line-changes compares two files, OLD and NEW."));
    const GitLineChanges changes = gitLineChanges(readTextFile(arguments[0]), readTextFile(arguments[1]));
    QByteArray out;
    for (const GitLineHunk &hunk : changes.hunks)
        out += (QStringLiteral("@@ -") + side(hunk.oldStart, hunk.oldEnd) + QStringLiteral(" +") +
                side(hunk.start, hunk.end) + QStringLiteral(" @@\n"))
                   .toUtf8();
    writeOutput(out);
    return 0;
}

}  // namespace

const RegisterSubcommand lineChangesRegistration(
    {"line-changes", "OLD NEW", "the gutter's changed regions of two text files, as git's -U0 hunk headers",
     lineChanges});

}  // namespace pelto::tools_program
