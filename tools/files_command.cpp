// `pelto-tools files DIR`: DIR's project files, one relative path a line in the listing's own order:
// git's list kept to what exists in a repository, else the capped walk.
#include "agent/tools/project_listing.h"
#include "search_support.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int run(const QStringList &arguments) {
    if (arguments.size() != 1)
        throw UsageError(QStringLiteral("files takes a folder."));
    const QString folder = folderArgument(arguments[0]);
    writeLines(finish(tools::listProjectFiles(folder, [folder] { return gitFilesOf(folder); })).files);
    return 0;
}

const RegisterSubcommand registration({"files", "DIR", "print DIR's project files", &run});

}  // namespace

}  // namespace pelto::tools_program
