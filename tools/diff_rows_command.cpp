// `pelto-tools diff-rows [--split] FILE`: the rows the diff view numbers for a diff file, one a line
// and tab-separated, so tests can hold each number against the line of the real file it names.
// Unified: index, old number, new number, text. Side by side: left index, old number, right index,
// new number (empty where a side has no line). A missing number is empty. A diff without hunks
// prints "binary" or "no changes"; rows cut by the limit end in "more" and their count.
#include "subcommand.h"

#include "features/git/diff_rows.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

QString numberText(const std::optional<qint64> &number) { return number ? QString::number(*number) : QString(); }

int diffRows(const QStringList &arguments) {
    const bool split = !arguments.isEmpty() && arguments.first() == u"--split";
    if (arguments.size() != (split ? 2 : 1))
        throw UsageError(QStringLiteral("diff-rows reads one diff file, FILE."));
    const ParsedDiff parsed = parseDiff(readTextFile(arguments.last()));
    QString out;
    if (!parsed.hasBody) {
        out = parsed.binary ? QStringLiteral("binary\n") : QStringLiteral("no changes\n");
    } else if (split) {
        for (const DiffPair &pair : splitDiffRows(parsed.rows)) {
            const DiffRow *left = pair.left >= 0 ? &parsed.rows[std::size_t(pair.left)] : nullptr;
            const DiffRow *right = pair.right >= 0 ? &parsed.rows[std::size_t(pair.right)] : nullptr;
            out += (left ? QString::number(left->index) : QString()) + u'\t' +
                   (left ? numberText(left->oldNumber) : QString()) + u'\t' +
                   (right ? QString::number(right->index) : QString()) + u'\t' +
                   (right ? numberText(right->newNumber) : QString()) + u'\n';
        }
    } else {
        for (const DiffRow &row : parsed.rows)
            out += QString::number(row.index) + u'\t' + numberText(row.oldNumber) + u'\t' + numberText(row.newNumber) +
                   u'\t' + row.text + u'\n';
    }
    if (parsed.hiddenLines() > 0)
        out += QStringLiteral("more\t") + QString::number(parsed.hiddenLines()) + u'\n';
    writeOutput(out.toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"diff-rows", "[--split] FILE",
                                       "the numbered rows (or side-by-side pairs) the diff view shows for a diff",
                                       diffRows});

}  // namespace pelto::tools_program
