#pragma once
// What a reply knows about its chat's project folder before it starts: the enabled skills, the
// subagents, the project's instructions, other agents' permission rules, a git summary taken as
// the conversation began, and the output styles. It is plain data, gathered once per reply by the
// project feature, so the agent loop can take it without reaching into the feature folders.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "agent/permissions/claude_settings_rules.h"
#include "agent/tools/skill_tool.h"
#include "shared/models/output_style.h"
#include "shared/models/skill.h"
#include "shared/models/subagent.h"

namespace pelto::runtime {

// The enabled skills and commands, and those of them the use_skill tool can load by folder name.
struct FolderSkills {
    tools::SkillLibrary library;
    std::vector<Skill> skills;

    bool operator==(const FolderSkills &) const = default;
};

struct FolderContext {
    permissions::AgentCommandRules commandRules;  // empty without a folder
    // The real paths of what the read deny rules among `commandRules` name, for the sandbox to hide.
    QStringList deniedReadPaths;
    std::optional<QString> gitContext;  // only at the start of a conversation in a repository
    std::optional<QString> instructions;
    std::vector<OutputStyle> outputStyles;  // the home's too, also without a folder
    std::optional<FolderSkills> skills;     // none when no skill is enabled
    std::vector<Subagent> subagents;

    bool operator==(const FolderContext &) const = default;
};

}  // namespace pelto::runtime
