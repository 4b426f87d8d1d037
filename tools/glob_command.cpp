// `pelto-tools glob PATTERN DIR`: DIR's project files whose relative paths match the glob, one a
// line in path order, as the agent's glob matches them (without its cap on the count).
#include "agent/tools/file_tool_error.h"
#include "agent/tools/glob_pattern.h"
#include "agent/tools/search_scope.h"
#include "search_support.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int run(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("glob takes a pattern and a folder."));
    tools::GlobMatcher matcher;
    try {
        matcher = tools::globMatcher(arguments[0]);
    } catch (const tools::FileToolError &error) {
        throw AppError(error.message());
    }
    const QString folder = folderArgument(arguments[1]);
    QStringList files = finish(tools::sortedProjectFiles(folder, gitFilesOf)).files;
    files.removeIf([&matcher](const QString &file) { return !matcher(file); });
    writeLines(files);
    return 0;
}

const RegisterSubcommand registration({"glob", "PATTERN DIR", "print DIR's project files that match a glob", &run});

}  // namespace

}  // namespace pelto::tools_program
