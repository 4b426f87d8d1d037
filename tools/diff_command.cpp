// `pelto-tools diff OLD NEW`: the hunks the app shows for a file change, under "--- a/OLD" and
// "+++ b/NEW" headers and never cut, so that the output is a patch `git apply` takes and its counts
// can be set beside `git diff --no-index --numstat`.
#include "subcommand.h"

#include "agent/tools/line_diff.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

// A path as git names it in a patch header: an absolute path loses its leading "/", so that
// "a/" and "b/" stay one component that `git apply -p1` strips.
QString headerPath(const QString &path) {
    qsizetype start = 0;
    while (start < path.size() && path[start] == u'/')
        ++start;
    return path.sliced(start);
}

int diff(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("diff compares two files, OLD and NEW."));
    const QString oldText = readTextFile(arguments[0]);
    const QString newText = readTextFile(arguments[1]);
    const QString hunks = tools::unifiedDiff(oldText, newText, std::nullopt);
    if (hunks.isEmpty())
        return 0;
    writeOutput((QStringLiteral("--- a/") + headerPath(arguments[0]) + QStringLiteral("\n+++ b/") +
                 headerPath(arguments[1]) + u'\n' + hunks + u'\n')
                    .toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"diff", "OLD NEW",
                                       "the line diff of two text files, as a patch that git apply takes", diff});

}  // namespace pelto::tools_program
