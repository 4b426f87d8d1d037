#pragma once
// The app's built-in prompt commands and the composer's full list of slash commands.

#include <QStringList>
#include <vector>

#include "shared/models/skill.h"

namespace pelto {

// feat, fix, docs, style, refactor, test and chore, in that order.
const std::vector<Skill> &commitCommands();
// The commit commands followed by init, explain and security-review.
const std::vector<Skill> &builtInCommands();
// The app's own commands the composer offers, by command name in the order they are offered.
const QStringList &composerAppCommands();

// The skills and the built-in commands that no skill replaces, sorted by name code unit by code unit.
std::vector<Skill> withBuiltInCommands(const std::vector<Skill> &skills);

// The composer's command list: the skills, the available app commands that no skill hides, the
// built-in commands, and the agent's own commands whose names are still free (the first of each name
// wins); sorted by name.
std::vector<Skill> composerCommands(const std::vector<Skill> &skills, const std::vector<Skill> &agentCommands,
                                    const QStringList &unavailable);

}  // namespace pelto
