// Removing the git worktrees the app made for chats: a chat's own, and any from the settings' list,
// where a folder git does not know of is deleted only when the app made it.
#include <QDir>

#include "features/chat/chat_controller.h"
#include "features/chat/chat_folder_cleanup.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Deletes the folder with all it holds when it lies below the app's worktrees folder, links
// resolved, so a path a chat file records cannot lead the deletion anywhere else. False when the
// folder is elsewhere and was left alone.
bool deleteStrayWorktree(const QString &path) {
    const std::optional<QString> root = worktreesDirectory();
    if (!root)
        return false;
    // Both sides are resolved before they are compared, so a link below the worktrees folder that
    // points to /elsewhere counts as /elsewhere and is refused.
    const QString folder = canonicalPath(normalizePath(path));
    const QString within = canonicalPath(normalizePath(*root));
    // The worktrees folder itself is refused too, as deleting it would take every other worktree
    // with it.
    if (folder == within || !isInsideFolder(folder, within))
        return false;
    QDir(folder).removeRecursively();
    return true;
}

// Started without being awaited, so it owns its arguments by value and logs what goes wrong: no
// caller is left to catch an exception.
QCoro::Task<void> removeChatFoldersOf(std::vector<RemovedChat> removed, std::vector<std::optional<QString>> remaining) {
    try {
        QCoro::Task<std::vector<QString>> deleting = deleteChatFolders(std::move(removed), std::move(remaining));
        co_await deleting;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to delete chat folders: ") + QString::fromUtf8(error.what()));
    }
}

// Git is asked without force, so a worktree it refuses to remove stays on disk and only the log
// tells of it. The shared pointer keeps the client alive until git is done, even if the controller
// goes first.
QCoro::Task<void> removeWorktreeOf(std::shared_ptr<const GitClient> git, ChatWorktree worktree) {
    try {
        QCoro::Task<void> removing = git->removeWorktree(worktree.repository, worktree.path, GitForce::no);
        co_await removing;
    } catch (const AppError &error) {
        appLog(QStringLiteral("Kept the worktree ") + worktree.path + QStringLiteral(": ") + error.message());
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Kept the worktree ") + worktree.path + QStringLiteral(": ") +
               QString::fromUtf8(error.what()));
    }
}

}  // namespace

// The removed chats must already be out of `state_`, or their own folders would be listed among
// the remaining ones.
void ChatController::removeChatFolders(const std::vector<ConversationPtr> &removed) {
    std::vector<RemovedChat> chats;
    for (const ConversationPtr &chat : removed)
        chats.push_back({chat->id, chat->workingDirectory});
    std::vector<std::optional<QString>> remaining;
    for (const ConversationPtr &chat : state_->conversations)
        remaining.push_back(chat->workingDirectory);
    // A QCoro task starts at once and runs on when its handle is dropped, so this returns before
    // the folders are gone.
    QCoro::Task<void> removing = removeChatFoldersOf(std::move(chats), std::move(remaining));
    Q_UNUSED(removing);
}

// Works from the state as it is after the removal: a removed chat still in `state_` would mark its
// own worktree as used. With chats A and B on one worktree, removing A keeps it, and removing both
// asks git once.
void ChatController::removeUnusedWorktrees(const std::vector<ConversationPtr> &removed) {
    QSet<QString> inUse;
    for (const ConversationPtr &chat : state_->conversations)
        if (chat->worktree)
            inUse.insert(normalizePath(chat->worktree->path));
    for (const ConversationPtr &chat : removed) {
        if (!chat->worktree || inUse.contains(normalizePath(chat->worktree->path)))
            continue;
        // A fork shares its source's worktree: each path goes once.
        inUse.insert(normalizePath(chat->worktree->path));
        QCoro::Task<void> removing = removeWorktreeOf(services_.git, *chat->worktree);
        Q_UNUSED(removing);
    }
}

// A failure of git leaves by exception before the state is touched, so the chats then keep their
// worktree.
QCoro::Task<void> ChatController::removeWorktree(QString chatId, GitForce force) {
    // The controller may be destroyed while git runs. This copy outlives it and is checked before
    // any member is used again.
    const Lifetime alive = alive_;
    const ConversationPtr chat = conversation(chatId);
    if (!chat || !chat->worktree)
        co_return;
    const ChatWorktree worktree = *chat->worktree;
    stop(chatId);
    const std::shared_ptr<const GitClient> git = services_.git;
    QCoro::Task<void> removing = git->removeWorktree(worktree.repository, worktree.path, force);
    co_await removing;
    if (!*alive)
        co_return;
    // The state is copied only after the wait, so changes made while git ran are not lost.
    ChatState next = *state_;
    for (ConversationPtr &each : next.conversations) {
        if (!each->worktree || each->worktree->path != worktree.path)
            continue;
        // Conversations are shared and constant, so a changed chat is a new object put in the old
        // one's place.
        Conversation moved = *each;
        moved.worktree.reset();
        // With the worktree /w/x of the repository /p, the folder /w/x/docs becomes /p/docs. A
        // folder that `movedFolder` gives no answer for stays as it is.
        if (moved.workingDirectory)
            moved.workingDirectory = movedFolder(*moved.workingDirectory, worktree.path, worktree.repository)
                                         .value_or(*moved.workingDirectory);
        each = std::make_shared<const Conversation>(std::move(moved));
    }
    setState(std::move(next));
    save();
}

// True only when the branch was deleted as well; false still means the worktree is gone, since a
// failed removal throws.
QCoro::Task<bool> ChatController::removeManagedWorktree(ManagedWorktree worktree, bool deleteBranch, bool force) {
    const Lifetime alive = alive_;
    const std::shared_ptr<const GitClient> git = services_.git;
    const GitForce forced = force ? GitForce::yes : GitForce::no;
    const QString path = normalizePath(worktree.path);
    std::optional<QString> user;
    for (const ConversationPtr &chat : state_->conversations)
        if (chat->worktree && normalizePath(chat->worktree->path) == path) {
            user = chat->id;
            break;
        }
    // A worktree that a chat uses goes through `removeWorktree`, which also moves the chats off
    // it.
    if (user) {
        QCoro::Task<void> removing = removeWorktree(*user, forced);
        co_await removing;
    } else if (worktree.repository) {
        QCoro::Task<void> removing = git->removeWorktree(*worktree.repository, worktree.path, forced);
        co_await removing;
    } else {
        const GitDirtyWorktreeError unknown(worktree.path + QStringLiteral(" is not a worktree git knows of."));
        if (!force)
            throw unknown;
        // The work captures a copy of the path and nothing of the controller, so it does not
        // depend on the controller's life.
        std::function<bool(const StopToken &)> work = [path](const StopToken &) { return deleteStrayWorktree(path); };
        QCoro::Task<bool> deleting = runStoppable<bool>(std::move(work));
        if (!co_await deleting)
            throw unknown;
        co_return false;
    }
    // The branch comes after the worktree because git refuses to delete a branch that is checked
    // out in one. `removeWorktree` also returns normally when the controller is gone, hence the
    // check here.
    if (!deleteBranch || !worktree.branch || !worktree.repository || !*alive)
        co_return false;
    try {
        QCoro::Task<void> deleting = git->deleteBranch(*worktree.repository, *worktree.branch);
        co_await deleting;
        co_return true;
    } catch (const GitError &error) {
        // The worktree is already removed by now, so a branch git will not delete is logged and
        // not reported as a failure of the whole.
        appLog(QStringLiteral("Kept the branch ") + *worktree.branch + QStringLiteral(": ") + error.message());
    }
    co_return false;
}

}  // namespace pelto
