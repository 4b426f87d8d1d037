#pragma once
// The plan of an interactive rebase as the app hands it to git: one row per commit, oldest first,
// each with what to do to it. Git runs `cp` as its sequence editor to put the app's todo file in
// place of its own, and a reworded commit gets its new message from a file of its own, so
// messages never pass through a shell.

#include <QString>
#include <optional>
#include <vector>

#include "features/git/git_history.h"

namespace pelto {

enum class GitRebaseAction { pick, reword, squash, fixup, drop };

struct GitRebaseStep {
    GitCommit commit;
    GitRebaseAction action = GitRebaseAction::pick;
    std::optional<QString> message;  // the new message of a reworded commit

    bool operator==(const GitRebaseStep &) const = default;
};

// The file that holds the new message of the reworded row `index` (0-based) of a plan.
QString rebaseMessageFile(const QString &rebaseFolder, int index);

// The todo text: one line per row, each ending with a line feed; a reworded row is picked and
// then amended with its message file.
QString rebaseTodoText(const std::vector<GitRebaseStep> &plan, const QString &rebaseFolder);

// The commit the rebase starts from: the first parent of a planned commit that is not itself
// planned, in plan order; none when the plan reaches the root.
std::optional<QString> rebaseBase(const std::vector<GitRebaseStep> &plan);

// `text` in single quotes for sh; a single quote inside is closed, escaped and reopened.
QString shellQuote(const QString &text);

}  // namespace pelto
