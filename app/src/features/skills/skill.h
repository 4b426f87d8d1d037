#pragma once
// A skill (a folder with a SKILL.md file), a command file, or one of the app's prompt commands: a
// named prompt the user runs as a slash command.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace pelto {

struct Skill {
    QString name;
    QString description;                 // empty when not given
    QString body;                        // "$ARGUMENTS" stands for what the user typed after the command
    std::optional<QString> folder;       // folder skills only
    std::optional<QString> commandFile;  // command files only
    std::optional<QString> argumentHint;
    std::vector<std::pair<QString, QString>> referencedFiles;  // path and content, once read

    // The message a user's invocation sends.
    QString prompt(const QString &arguments) const;

    bool operator==(const Skill &) const = default;
};

}  // namespace pelto
