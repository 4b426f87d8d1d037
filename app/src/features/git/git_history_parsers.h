#pragma once
// Pure readers of git's machine-readable history output: the commit log, one commit's
// decorations, the changed files of a commit, the branches, tags and stashes, and a file's blame.
// They never throw on malformed input and skip what does not fit. The commands that produce their
// input, with exactly these formats:
//   log          git log --decorate=full --format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%D%x1f%s%x1e
//   decorations  one commit's %D field with full reference names
//   name status  git diff --name-status -M -z, and --numstat -M -z, for the same two revisions
//   refs         git for-each-ref --sort=refname over refs/heads, refs/remotes and refs/tags with
//                --format=%(refname)%1f%(objectname)%1f%(upstream:short)%1f%(upstream:track)%1f%(HEAD)
//                and git stash list --format=%gd%x1f%H%x1f%gs
//   blame        git blame --porcelain

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "features/git/git_history.h"

namespace pelto {

inline constexpr char16_t kGitUnitSeparator = 0x1F;
inline constexpr char16_t kGitRecordSeparator = 0x1E;

std::vector<GitCommit> parseGitLog(const QString &output);
// A commit from the first six fields of a log record (hash to decorations), without its subject;
// an empty commit when there are fewer.
GitCommit parseGitCommitFields(const QStringList &fields);
std::vector<GitRef> parseGitDecorations(const QString &decorations);
// Paths stay byte-exact (see shared/core/file_name_text.h); files come in the order of `nameStatus`.
std::vector<GitFileChange> parseGitNameStatus(const QByteArray &nameStatus, const QByteArray &numstat);
GitRefs parseGitRefs(const QString &refsOutput, const QString &stashOutput);
std::vector<GitBlameLine> parseGitBlame(const QString &output);

// Seconds since the epoch as git prints them, as a local time; the epoch start when the text is
// not a plausible number.
QDateTime gitTimeFromSeconds(QStringView text);

}  // namespace pelto
