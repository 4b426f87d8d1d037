// `pelto-tools file-link FOLDER TOKEN`: the file of FOLDER that TOKEN names as a link (resolved as a
// Ctrl-click on a path would), or nothing.
#include <QDir>

#include "features/files/file_links.h"
#include "shared/core/file_paths.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int resolveLink(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("file-link takes a folder and a token."));
    const QString folder = QDir(arguments[0]).absolutePath();
    const QString home = homeDirectory();
    const std::optional<QString> path = resolveFileLink(arguments[1], std::nullopt, folder,
                                                        home.isEmpty() ? std::nullopt : std::optional<QString>(home));
    writeOutput(path ? (*path + u'\n').toUtf8() : QByteArray());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"file-link", "FOLDER TOKEN",
                                       "the file of FOLDER that TOKEN names as a link, or nothing", resolveLink});

}  // namespace pelto::tools_program
