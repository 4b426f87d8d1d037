#pragma once
// How the agent judges one shell command line before it runs: whether a deny or ask rule catches
// it, whether it needs the user's approval, whether it names a secret file, and which command
// prefix to offer as a standing allow rule once the user approved it.
//
// Matching is deliberately lopsided. Deny and ask rules are matched loosely, so that a rule still
// catches the command behind a path, quotes, "sudo", "bash -c" or git's global options; allow
// rules are matched strictly, word by word from the start of every segment, and an allowed segment
// must still pass the checks for redirections, unsafe options, variables and every file it names.
// Anything that cannot be analysed counts against the command.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pelto::permissions {

// Commands that can destroy work or rights ("rm", "sudo", "git push", ...), matched loosely.
const QStringList &destructiveCommands();

// True when some segment of the command holds the loose words of some rule as a contiguous run.
bool commandMatchesAnyRule(const QString &command, const QStringList &rules);

// What a command needs before it runs.
struct CommandApprovalInput {
    QStringList allowedPrefixes;  // the settings' allowed commands, then other agents' prefixes
    QStringList allowedCommands;  // whole commands other agents allow
    QStringList askRules;         // the settings' ask commands, then other agents' ask rules
    bool autoRun = false;         // the chat runs commands without asking
    std::optional<QString> workingFolder;
};

// True when the command must be shown to the user before it runs.
bool commandNeedsApproval(const QString &command, const CommandApprovalInput &input);

// True when a word of the command (a redirection target included), globs expanded and resolved
// against the working folder, is a path for which `holds` is true.
bool commandNamesPath(const QString &command, const std::optional<QString> &workingFolder,
                      const std::function<bool(const QString &path)> &holds);

// True when a word of the command names a credential or secret file (see commandNamesPath).
bool commandNamesSecretFile(const QString &command, const std::optional<QString> &workingFolder);

// The command prefix to offer as an allow rule (`npm run build`, `git`, `ls`), or none for commands
// that hold operators, redirections or destructive commands, or that only a shell, a wrapper or an
// interpreter starts.
std::optional<QString> suggestedAllowRule(const QString &command);

}  // namespace pelto::permissions
