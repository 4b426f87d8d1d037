#pragma once
// The command rules users keep for Codex in ".rules" files: Starlark, of which only the
// `prefix_rule(pattern = [...], decision = "...")` calls are read. "allow" becomes command prefixes
// that run without asking, "prompt" commands that ask, "forbidden" commands that are refused.
// A call that cannot be read is left out on its own, named with its line; the rest still count.

#include <QString>
#include <optional>
#include <vector>

#include "agent/permissions/claude_settings_rules.h"
#include "agent/permissions/rule_file_problem.h"

namespace pelto::permissions {

struct CodexRules {
    AgentCommandRules rules;                // only allowPrefixes, askCommands and denyCommands
    std::vector<RuleFileProblem> problems;  // without the file's name
};

CodexRules parseCodexRules(const QString &text);

// The text between the bracket at `open` and its matching close ("(" and "[" count alike, quotes
// skipped), or none when the brackets do not balance before the end.
std::optional<QString> balancedArguments(const QString &text, qsizetype open);

// One Starlark list literal of strings and lists of strings, read from a position in a text.
class StarlarkList {
public:
    // A string element has `strings` of one entry and `nested` false.
    struct Element {
        QStringList strings;
        bool nested = false;
    };

    StarlarkList(const QString &text, qsizetype position) : text_(text), position_(position) {}
    // The list that starts at the position (after white space), or none when it is not a list of
    // strings and lists of strings.
    std::optional<std::vector<Element>> parse();

private:
    std::optional<std::vector<Element>> list(bool nested);
    std::optional<QString> string();
    void skipSpace();
    bool take(QChar expected);

    const QString &text_;
    qsizetype position_;
};

}  // namespace pelto::permissions
