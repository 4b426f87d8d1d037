#pragma once
// The skills a reply can load: the library of the folder's enabled skills by their folder's name,
// the system-prompt block that lists them, and the use_skill tool that hands the model a skill's
// whole file when it decides it needs it, so a long skill costs context only when used.

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "agent/llm/genkit/genkit.h"
#include "shared/core/app_error.h"
#include "shared/models/skill.h"

namespace pelto::tools {

inline constexpr char kUseSkillName[] = "use_skill";

// A skill that cannot be handed to the model: an unknown name or an unreadable file.
class SkillToolError : public AppError {
public:
    using AppError::AppError;
};

// Folder name to skill, in character-code order. Skills without a folder are left out; of two with
// the same folder name the first stays.
using SkillLibrary = std::map<QString, Skill>;

SkillLibrary skillLibrary(const std::vector<Skill> &skills);

// The "<skills>" block of the system prompt.
QString skillsPrompt(const SkillLibrary &library);

// The use_skill tool over `library`. A failure reaches the tool runner as an exception with one
// sentence (SkillToolError): an unknown (or turned-off) skill names the ones there are.
genkit::Tool useSkillTool(SkillLibrary library);

}  // namespace pelto::tools
