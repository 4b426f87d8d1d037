// `pelto-tools git-log DIR [--all] [--path P] [--search Q]`: the commits the history view lists
// (or finds), one full hash a line, to be set beside `git log --format=%H`.
#include <QDir>

#include "features/git/git_client.h"
#include "finish_task.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// Caps the plain log only; searchLog is not given this limit.
constexpr qint64 kListed = 1000;

int gitLog(const QStringList &arguments) {
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("git-log needs a folder."));
    GitLogScope scope = GitLogScope::head;
    std::optional<QString> path;
    std::optional<QString> search;
    // Argument 0 is the folder, so options start at 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        // An option with a value takes the next argument whatever it looks like: `--search --all`
        // searches for "--all". A repeated option replaces the earlier value, and a trailing
        // `--path` without a value falls through to the unknown-option error.
        if (option == QLatin1String("--all")) {
            scope = GitLogScope::allRefs;
        } else if ((option == QLatin1String("--path") || option == QLatin1String("--search")) &&
                   i + 1 < arguments.size()) {
            (option == QLatin1String("--path") ? path : search) = arguments[++i];
        } else {
            throw UsageError(QStringLiteral("Unknown option: ") + option);
        }
    }
    const QString folder = QDir(arguments[0]).absolutePath();
    const GitClient git;
    // Giving --search at all selects the search, even with an empty query, because the test is
    // whether the optional is set. finish blocks until the task ends and throws its failure as an
    // AppError.
    const std::vector<GitCommit> commits =
        search ? finish(git.searchLog(folder, *search, scope, path)) : finish(git.log(folder, scope, kListed, path));
    QByteArray out;
    for (const GitCommit &commit : commits)
        out += commit.hash.toLatin1() + '\n';
    writeOutput(out);
    return 0;
}

}  // namespace

const RegisterSubcommand gitLogRegistration({"git-log", "DIR [--all] [--path P] [--search Q]",
                                             "the commits the history view lists, one hash a line", gitLog});

}  // namespace pelto::tools_program
