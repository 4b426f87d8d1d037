// `pelto-tools partial-patch DIFF [--reverse] LINE...`: the patch that holds only the picked lines
// of a unified diff file (lines counted among its body lines, the first hunk header being 0), as the
// changes panel stages (or, with --reverse, unstages or discards) them, for `git apply --check`.
#include "features/git/git_patch.h"
#include "subcommand.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

int partial(const QStringList &arguments) {
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("partial-patch needs a diff file."));
    bool reverse = false;
    QSet<int> picked;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--reverse")) {
            reverse = true;
            continue;
        }
        bool ok = false;
        const int line = argument.toInt(&ok);
        if (!ok || line < 0)
            throw UsageError(QStringLiteral("A picked line is a body-line number: ") + argument);
        picked.insert(line);
    }
    const std::optional<QString> patch = partialPatch(readTextFile(arguments[0]), picked, reverse);
    if (!patch)
        throw AppError(QStringLiteral("No picked line is a change."));
    writeOutput(patch->toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand partialPatchRegistration({"partial-patch", "DIFF [--reverse] LINE...",
                                                   "the patch of only the picked lines of a diff file", partial});

}  // namespace pelto::tools_program
