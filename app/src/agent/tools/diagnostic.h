#pragma once
// A problem in a file that a checker program found after an edit, and which problems of a later
// check are new: the model hears only about what its change brought in, not about what was there.

#include <QString>
#include <optional>
#include <vector>

namespace pelto::tools {

struct Diagnostic {
    QString severity;  // "error" or "warning"
    qint64 line = 1;   // from 1
    qint64 column = 1;
    QString message;
    std::optional<QString> code;
    std::optional<QString> path;  // only for a problem in another file than the one checked

    // "<line>:<column> <severity>: <message> [<code>]", the message cut at 300 characters.
    QString summary() const;
    bool operator==(const Diagnostic &) const = default;
};

// A check's answer: a list, possibly empty, when some checker ran; none when no checker applied or
// none gave a usable answer.
using Diagnostics = std::optional<std::vector<Diagnostic>>;

// The diagnostics of `after` that `before` does not have, in the order of `after`. Line and column
// do not count, so a problem that only moved is not new; a problem that occurs once more than
// before is new once.
std::vector<Diagnostic> newDiagnostics(const std::vector<Diagnostic> &before, const std::vector<Diagnostic> &after);

}  // namespace pelto::tools
