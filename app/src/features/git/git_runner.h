#pragma once
// Starts the `git` program for every repository operation of the app. It fixes how git is run:
// options that keep its output free of quoting and colour and keep git from starting programs
// that files in the project name (shared/core/git_command_line.h), an environment that never
// prompts and takes no optional locks, and a time limit; and it turns every failure into a GitError whose
// message is git's own error output or one sentence of ours. Output comes back as raw bytes for
// the parsers of paths, or as text with invalid bytes replaced for everything else.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/git/git_error.h"
#include "shared/core/git_command_line.h"
#include "shared/core/result.h"

namespace pelto {

using GitEnvironment = std::map<QString, QString>;
// Extra environment entries for every git command (the login shell's PATH); none when there are
// none. Awaited before each command, so an expensive source should hand out one shared answer.
using GitEnvironmentSource = std::function<QCoro::Task<std::optional<GitEnvironment>>()>;

inline constexpr std::chrono::milliseconds kGitTimeout{30000};
// Commands that talk to a remote, and the rebase commands.
inline constexpr std::chrono::milliseconds kGitRemoteTimeout{120000};
// Standard output and error together; beyond it the command is stopped and fails.
inline constexpr qsizetype kGitOutputLimit = qsizetype(256) << 20;

struct GitRunOptions {
    std::vector<int> allowedExitCodes{0};
    GitEnvironment env;               // applied last, over the fixed entries
    std::optional<QByteArray> input;  // standard input
    std::chrono::milliseconds timeout = kGitTimeout;
    qsizetype outputLimit = kGitOutputLimit;
    // When set, standard output is handed over here as it arrives instead of being gathered in the
    // result (which is then empty), so a caller can start on a long list before git has finished
    // it. The output limit still bounds what is handed over.
    std::function<void(QByteArrayView chunk)> onOutput;
    // Only the user's own commits and pushes run the repository's hooks; see
    // shared/core/git_command_line.h.
    GitHooks hooks = GitHooks::skip;
};

using GitRunResult = Result<QByteArray, GitError>;

class GitRunner {
public:
    explicit GitRunner(QString program = QStringLiteral("git"), GitEnvironmentSource extraEnvironment = {});

    // The command's whole standard output, or its failure as a value. Arguments are text; a path
    // that came from git's own output (see shared/core/file_name_text.h) goes back to git byte for byte.
    QCoro::Task<GitRunResult> tryRun(QString folder, QStringList arguments, GitRunOptions options = {}) const;
    // The same, throwing the failure.
    QCoro::Task<QByteArray> runBytes(QString folder, QStringList arguments, GitRunOptions options = {}) const;
    // Standard output as text, malformed UTF-8 replaced.
    QCoro::Task<QString> run(QString folder, QStringList arguments, GitRunOptions options = {}) const;

private:
    QString program_;
    GitEnvironmentSource extraEnvironment_;
};

}  // namespace pelto
