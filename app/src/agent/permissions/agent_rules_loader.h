#pragma once
// Reads the permission rules of a project and of the user for one reply: the user's settings in
// "~/.claude", the Codex ".rules" files in "~/.codex/rules", the project's ".claude" settings and
// the project's AI ignore files, merged in that order.
//
// A project's files may come from anyone who can commit to it, so what would widen the agent's
// reach from there (allow rules and additional folders) is held back until the user approves it,
// one entry at a time by its fingerprint, the way project hooks are; the project's deny and ask
// rules, which only narrow it, apply at once. Nothing here fails as a whole: a file that cannot be
// read, or a part of one, is left out with a sentence naming the file and line, and the rest apply.

#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/permissions/claude_settings_rules.h"
#include "agent/permissions/rule_file_problem.h"

namespace pelto::permissions {

// One entry of a project's settings that widens what the agent may do, waiting for approval.
struct HeldProjectRule {
    QString file;             // the settings file it is written in
    QString key;              // "allow" or "additionalDirectories"
    QString entry;            // as written
    QString fingerprint;      // what an approval is stored under
    AgentCommandRules rules;  // what it adds once approved

    bool operator==(const HeldProjectRule &) const = default;
};

struct LoadedAgentRules {
    AgentCommandRules rules;            // in force
    std::vector<HeldProjectRule> held;  // in file order
    std::vector<RuleFileProblem> problems;
};

// The fingerprint of a project entry: the JSON text of [key, entry].
QString projectRuleFingerprint(const QString &key, const QString &entry);

// Reads and merges the rules synchronously (file reads on the calling thread). `approved` holds the
// fingerprints the user approved for this project. Every problem is also written to the app log.
LoadedAgentRules readAgentCommandRules(const QString &project, const std::optional<QString> &home,
                                       const QSet<QString> &approved);

// The same on a worker thread, so the UI thread never waits on the disk.
QCoro::Task<LoadedAgentRules> loadAgentCommandRules(QString project, std::optional<QString> home,
                                                    QSet<QString> approved);

}  // namespace pelto::permissions
