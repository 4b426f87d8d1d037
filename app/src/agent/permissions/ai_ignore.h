#pragma once
// The ignore files other coding agents read from a project (".cursorignore" and its kin). Every
// pattern in them becomes a path rule that asks before the agent reads or changes a matching file:
// the user wrote them to keep files away from agents, and a negated pattern cannot take a file
// back out.

#include <QString>
#include <QStringList>

#include "agent/permissions/claude_settings_rules.h"

namespace pelto::permissions {

// The ignore files of a project folder, in the order they are read.
const QStringList &aiIgnoreFileNames();

// The patterns of one ignore file in order: comments, negations and blank lines left out, "\#" and
// "\!" unescaped, leading slashes made one, a leading "~" made "./~".
QStringList parseIgnorePatterns(const QString &text);

// The ask rules of the given ignore file texts (in file order): one read rule per distinct pattern,
// then one edit rule per pattern.
AgentCommandRules aiIgnoreRules(const QStringList &texts);

}  // namespace pelto::permissions
