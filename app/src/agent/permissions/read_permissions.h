#pragma once
// The permission verdict for the tools that only read (readFile and the search tools) in one
// reply. The user's path rules decide first (deny, then ask, then allow); after them a read
// outside the project is asked for unless the chat runs commands without asking, and a read of a
// secret is always asked for unless an allow rule of the user's own settings covers it, since a
// project's files, which anyone can write, must not open the user's keys to the agent. A subagent
// cannot ask, so wherever its chat would ask it is refused instead.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "agent/permissions/tool_permission.h"

namespace pelto {

// What the user's path rules say about reading one path. The matchers get the path as the tool
// resolved it; unset matchers match nothing.
struct ReadRules {
    std::function<bool(const QString &path)> denies;
    std::function<bool(const QString &path)> asks;
    // Allow rules the user wrote in their own settings or granted while the app runs.
    std::function<bool(const QString &path)> allowedByUser;
    // Allow rules that come from the project's files.
    std::function<bool(const QString &path)> allowedByProject;
    // Folders outside the project that may be read without asking, as written; "~" and relative
    // forms are resolved against the working folder.
    QStringList additionalDirectories;
};

// Whether the tool is one of those that only read: readFile, listDirectory, glob, grep, repoMap,
// codeNav.
bool isReadingTool(const QString &toolName);

class ReadPermissions {
public:
    // `rules` is asked afresh on every check, so rules granted during the reply count at once.
    ReadPermissions(std::optional<QString> workingFolder, std::function<ReadRules()> rules);

    // The verdict for a call of a reading tool. `autoRun`: the chat runs commands without asking.
    ToolPermission check(const QString &toolName, const Json &input, bool autoRun) const;

    // The result that refuses a subagent's read, or none when the read may go ahead.
    std::optional<Json> refusal(const QString &toolName, const Json &input, bool autoRun) const;

    // The path a reading call works on: the resolved file for readFile, the search folder (the
    // working folder when none is given) for the search tools; none without a usable path.
    std::optional<QString> pathOf(const QString &toolName, const Json &input) const;

    // The path the user is asked about: pathOf when it needs approval, else none.
    std::optional<QString> pathToAskFor(const QString &toolName, const Json &input) const;

private:
    bool readableInAdditionalDirectory(const QString &path, const ReadRules &rules) const;

    std::optional<QString> workingFolder_;
    std::function<ReadRules()> rules_;
};

}  // namespace pelto
