#pragma once
// The short summary of a repository that the agent's folder context puts into the system prompt
// at the start of a conversation: branch, default branch, the first status lines and the last
// commits.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

struct GitSnapshot {
    std::optional<QString> branch;         // none when HEAD is detached
    std::optional<QString> defaultBranch;  // without a leading "origin/"
    QStringList statusLines;               // at most kMaxStatusLines, trailing white space removed
    qint64 moreStatusLines = 0;
    QStringList recentCommits;

    static constexpr qsizetype kMaxStatusLines = 40;
    bool operator==(const GitSnapshot &) const = default;
};

}  // namespace pelto
