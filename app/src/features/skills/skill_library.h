#pragma once
// The skills and commands of a project and of the user's home, found in the agent folders of the
// coding agents users already write them for, and the skill folders the skills dialog creates and
// deletes. Discovery reads the disk afresh on every call; a file that cannot be read is logged with
// a sentence naming it and left out, so one broken skill never hides the others.

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/skill.h"

namespace pelto {

using SkillFilter = std::function<bool(const Skill &)>;

// The skill folders below one root (each a folder holding SKILL.md, up to six levels down), sorted
// by folder, without scope. Only files that really lie inside `boundary` are read: the project for
// its skills, the home folder for the user's, where dotfile managers link them in from.
std::vector<Skill> skillsIn(const QString &root, const QString &boundary);
// The Markdown command files below one root, sorted by path, without scope; `boundary` as above.
std::vector<Skill> commandsIn(const QString &root, const QString &boundary);

// Every skill and command of the project's and then the home's agent folders, in search order,
// turned-off and shadowed ones included.
std::vector<Skill> discoverSkillsSync(const std::optional<QString> &project, const std::optional<QString> &home);
QCoro::Task<std::vector<Skill>> discoverSkills(std::optional<QString> project, std::optional<QString> home);

// Of each name the first skill in search order that `enabled` accepts, sorted by name.
std::vector<Skill> usableSkills(const std::vector<Skill> &discovered, const SkillFilter &enabled);
QCoro::Task<std::vector<Skill>> loadSkills(std::optional<QString> project, SkillFilter enabled,
                                           std::optional<QString> home);

// Whether an earlier enabled skill of `skills` has the same name as `skill` (found by identity).
bool isShadowed(const Skill &skill, const std::vector<Skill> &skills, const SkillFilter &enabled);

// The root a new skill of the scope goes into: the first of its skill roots that exists below
// `base`, else "<base>/.agents/skills".
QString newSkillRoot(const QString &base, SkillScope scope);

// Writes "<root>/<name>/SKILL.md". Throws FileSystemError, with the reason "Already exists" when the
// folder exists.
Skill createSkill(const QString &description, const QString &instructions, const QString &name, const QString &root,
                  SkillScope scope);

// Removes a folder skill's folder or a command's file. A folder that is a symbolic link loses only
// the link: the folder it points to belongs to whoever linked it in. Throws FileSystemError.
void deleteSkill(const Skill &skill);

// A front-matter value written plain when YAML would read it back unchanged, else as a JSON string.
QString yamlValue(const QString &text);

}  // namespace pelto
