// `pelto-tools fuzzy QUERY DIR`: the best matches of QUERY among DIR's project files, best first,
// one path a line, as go-to-file ranks them.
#include "agent/tools/project_listing.h"
#include "features/files/fuzzy_query.h"
#include "search_support.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int run(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("fuzzy takes a query and a folder."));
    const QString folder = folderArgument(arguments[1]);
    const QStringList paths = finish(tools::listProjectFiles(folder, [folder] { return gitFilesOf(folder); })).files;
    QStringList best;
    for (const files::FuzzyResult &result : files::FuzzyQuery(arguments[0]).best(paths))
        best.append(result.path);
    writeLines(best);
    return 0;
}

const RegisterSubcommand registration({"fuzzy", "QUERY DIR", "print the best fuzzy matches of QUERY in DIR", &run});

}  // namespace

}  // namespace pelto::tools_program
