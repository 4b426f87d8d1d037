#pragma once
// The records in which the app holds what git reports about a repository's history: commits with
// their decorations, one commit in full, local branches with their upstreams, stashes, everything
// the refs sidebar lists, and the lines of a blamed file. Immutable values; the parsers that build
// them from git's machine-readable output are in git_history_parsers.h.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/git/git_status.h"

namespace pelto {

enum class GitRefKind { head, local, remote, tag };

struct GitRef {
    GitRefKind kind = GitRefKind::local;
    QString name;  // without its refs/... prefix (origin/main for a remote branch); empty for HEAD
    bool pointsToHead = false;

    bool operator==(const GitRef &) const = default;
    // For logs only: "GitRef(local, main, head)".
    QString toString() const;
};

// The first 7 characters of a hash; a shorter text whole.
QString shortGitHash(const QString &hash);

struct GitCommit {
    QString hash;
    QStringList parents;  // first parent first; empty for a root commit
    QString authorName;
    QString authorEmail;
    QDateTime authorTime;  // local time
    QString subject;
    std::vector<GitRef> refs;

    bool isHead() const;
    QString shortHash() const { return shortGitHash(hash); }
    bool operator==(const GitCommit &) const = default;
};

struct GitCommitDetails {
    GitCommit commit;
    QString message;  // trimmed
    QString committerName;
    QDateTime committedAt;
    std::vector<GitFileChange> files;

    // The message after its first line break, trimmed; empty for a one-line message.
    QString body() const;
    bool operator==(const GitCommitDetails &) const = default;
};

struct GitBranchRef {
    QString name;
    QString hash;
    std::optional<QString> upstream;
    qint64 ahead = 0;
    qint64 behind = 0;
    bool isHead = false;

    bool operator==(const GitBranchRef &) const = default;
};

struct GitStashEntry {
    QString ref;  // git's selector, such as stash@{0}
    QString subject;
    QString hash;

    bool operator==(const GitStashEntry &) const = default;
};

struct GitRefs {
    std::vector<GitBranchRef> localBranches;  // by reference name ascending
    QStringList remoteBranches;               // by reference name ascending, no ".../HEAD"
    QStringList tags;                         // by reference name descending
    std::vector<GitStashEntry> stashes;       // newest first

    // Remote name (the text before the first "/") to its branches, both in listing order.
    std::vector<std::pair<QString, QStringList>> remoteBranchesByRemote() const;
    bool operator==(const GitRefs &) const = default;
};

struct GitBlameLine {
    QString hash;  // all zeros for a line not committed yet
    QString author;
    QDateTime time;  // local time; the epoch start when git gave none
    QString summary;
    qint64 lineNumber = 0;  // 1-based, in the blamed version
    QString text;

    QString shortHash() const { return shortGitHash(hash); }
    bool isUncommitted() const;
    bool operator==(const GitBlameLine &) const = default;
};

}  // namespace pelto
