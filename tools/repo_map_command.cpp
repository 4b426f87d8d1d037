// `pelto-tools repo-map DIR [--focus WORDS] [--budget N]`: the outline of DIR's source files that
// the agent's repository map gives the model, written as it stands to standard output, with the
// counts (files read, with declarations, shown, and whether declarations were left out) on standard
// error. Secret files are left out as the tool leaves them out.
#include <QTextStream>

#include "agent/tools/repo_map.h"
#include "search_support.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int run(const QStringList &arguments) {
    if (arguments.isEmpty() || arguments.size() % 2 != 1)
        throw UsageError(QStringLiteral("repo-map takes a folder, then --focus and --budget with their values."));
    tools::RepoMapRequest request;
    request.path = folderArgument(arguments[0]);
    request.gitFiles = gitFilesOf;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString &option = arguments[i];
        if (option == QStringLiteral("--focus")) {
            request.focus = arguments[i + 1];
        } else if (option == QStringLiteral("--budget")) {
            bool number = false;
            request.maxChars = arguments[i + 1].toLongLong(&number);
            if (!number)
                throw UsageError(QStringLiteral("--budget takes a whole number of characters."));
        } else {
            throw UsageError(QStringLiteral("%1 isn't an option of repo-map.").arg(option));
        }
    }
    const Json result = finish(tools::repoMapFiles(std::move(request)));
    if (result.contains("error"))
        throw AppError(result["error"].get<QString>());
    writeOutput(result["map"].get<QString>().toUtf8());
    QTextStream(stderr) << "files read " << result["filesRead"].get<qint64>() << ", with declarations "
                        << result["filesWithDeclarations"].get<qint64>() << ", shown "
                        << result["filesShown"].get<qint64>() << (result.contains("truncated") ? ", truncated" : "")
                        << "\n";
    return 0;
}

const RegisterSubcommand registration({"repo-map", "DIR [--focus WORDS] [--budget N]",
                                       "print the outline of DIR's source files the agent's repository map gives",
                                       &run});

}  // namespace

}  // namespace pelto::tools_program
