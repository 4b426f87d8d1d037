#pragma once
// What a status read reports about a repository's current state: the checked-out branch and its
// upstream, the remotes, every changed file with its staged and unstaged parts and line counts,
// the stash count, and a merge or rebase in progress. A value; the git screens hold no other
// repository state. GitFileChange also describes each file of a commit.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pelto {

enum class GitFileStatus { modified, added, deleted, renamed, untracked, conflicted };

struct GitFileChange {
    QString path;  // relative to the repository root, "/" separated; for a rename the new path
    GitFileStatus status = GitFileStatus::modified;
    std::optional<QString> oldPath;   // the path before a rename
    std::optional<qint64> additions;  // none for a binary file or an untracked file not counted
    std::optional<qint64> deletions;  // none for a binary file
    bool staged = false;              // changes in the index
    bool unstaged = false;            // changes in the work tree that the index lacks
    // The two-letter code git's status printed ("M.", ".M", "R.", "UU", "??"; "." for a side
    // without change); empty for a file of a commit.
    QString code;

    bool operator==(const GitFileChange &) const = default;
};

struct GitRebaseProgress {
    std::optional<QString> branch;  // none when git recorded a detached HEAD
    qint64 step = 0;
    qint64 total = 0;

    bool operator==(const GitRebaseProgress &) const = default;
};

struct GitStatus {
    QString root;                   // absolute path of the repository's top folder
    std::optional<QString> branch;  // none when detached; the unborn branch before the first commit
    std::optional<QString> upstream;
    qint64 ahead = 0;
    qint64 behind = 0;
    bool hasHead = true;
    QStringList remotes;
    std::vector<GitFileChange> files;         // by path, in code-unit order
    std::optional<QString> mergeMessage;      // exactly while a merge is in progress
    std::optional<GitRebaseProgress> rebase;  // exactly while a rebase is in progress
    qint64 stashCount = 0;

    qint64 additions() const;
    qint64 deletions() const;
    std::vector<GitFileChange> conflicts() const;
    bool hasStaged() const;
    bool canPush() const;

    bool operator==(const GitStatus &) const = default;
};

}  // namespace pelto
