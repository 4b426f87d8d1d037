#pragma once
// A skill (a folder with a SKILL.md file), a command file, or one of the app's prompt commands: a
// named prompt the user runs as a slash command. Discovery on disk and reading the files a command
// references live with the skill library; this is the plain record and what follows from its text.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace pelto {

// Where discovery found a skill: in the project's agent folders or in the user's home.
enum class SkillScope { project, user };

// "SkillScope.project" or "SkillScope.user".
QString skillScopeText(SkillScope scope);

struct Skill {
    QString name;
    QString description;                 // empty when not given
    QString body;                        // "$ARGUMENTS" stands for what the user typed after the command
    std::optional<QString> folder;       // folder skills only
    std::optional<QString> commandFile;  // command files only
    std::optional<QString> argumentHint;
    std::vector<std::pair<QString, QString>> referencedFiles;  // reference text and content, once read
    std::optional<SkillScope> scope;                           // none for built-in and outside agents' commands
    std::optional<QString> agent;                              // the label of the outside agent that offers the command

    // A SKILL.md file's text, the folder that holds it, and the name when the file names none.
    static Skill parse(const QString &text, const QString &folder, const QString &name);
    // A command file's text, its path, and its name (the file name without ".md").
    static Skill parseCommand(const QString &text, const QString &path, const QString &name);

    // The file that identifies the skill for its on/off switch and that the skill tool reads.
    std::optional<QString> file() const;
    // The last non-empty segment of the folder.
    std::optional<QString> folderName() const;
    Skill inScope(SkillScope where) const;
    // The "@" references of a command's body that name files inside the project, in order, once
    // each; empty for anything but a command.
    QStringList fileReferences() const;

    // The message a user's invocation sends.
    QString prompt(const QString &arguments) const;

    bool operator==(const Skill &) const = default;
};

struct SkillInvocation {
    Skill skill;
    QString arguments;
};

// The skill a "/name arguments" text runs, matched by exact name; none for other texts.
std::optional<SkillInvocation> findSkillInvocation(const QString &text, const std::vector<Skill> &skills);

// Lower-case letters and digits in runs joined by single hyphens, at most 64 characters.
bool isValidSkillName(const QString &name);

}  // namespace pelto
