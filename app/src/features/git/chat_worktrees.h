#pragma once
// A chat can work in a git worktree of its own, on a new branch, so that its edits leave the
// user's checkout alone. This unit decides where such a worktree lives
// (<home>/.pelto/worktrees/<repository>/<branch without "pelto/">), how its branch is named, how it
// is created from the folder the chat was started in, which ignored files it receives from the
// main checkout (those its ".worktreeinclude" names), which folder inside it the chat works in,
// and how a folder maps back when the worktree goes away.

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/git/git_error.h"
#include "shared/core/app_error.h"
#include "shared/models/chat_worktree.h"

namespace pelto {

class GitClient;

// The failure of createChatWorktree: git refused the worktree (`cause`), or the folder is not in a
// repository or there is no home folder (no cause).
class WorktreeError : public AppError {
public:
    WorktreeError(QString folder, std::optional<GitError> cause);
    const QString &folder() const { return folder_; }
    const std::optional<GitError> &cause() const { return cause_; }

private:
    QString folder_;
    std::optional<GitError> cause_;
};

struct CreatedChatWorktree {
    QString workingDirectory;  // the folder the chat works in
    ChatWorktree worktree;
};

// <home>/.pelto/worktrees; none without a home folder.
std::optional<QString> worktreesDirectory();

// "pelto/" + up to four lower-case words of the title (at most 32 characters, "chat" when there
// are none) + "-" + five base-36 digits of the time.
QString worktreeBranchName(const QString &title, const QDateTime &time);

// Makes the worktree on a new branch from `base` (else the folder's HEAD) and copies the include
// files into it. Throws WorktreeError; include files that cannot be copied are skipped.
QCoro::Task<CreatedChatWorktree> createChatWorktree(const GitClient &git, QString folder, QString title,
                                                    std::optional<QString> base = std::nullopt);

// Where `folder` lies within `topLevel`, as "/sub/folder" (empty when it is the top level itself or
// not inside it). The folder counts as given and with its links resolved; letter case counts.
QString positionWithin(const QString &folder, const QString &topLevel);

// `folder` moved from below `from` to below `to`; none when it is not `from` or below it.
std::optional<QString> movedFolder(const QString &folder, const QString &from, const QString &to);

}  // namespace pelto
