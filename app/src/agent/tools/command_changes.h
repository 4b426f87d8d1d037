#pragma once
// What a shell command changed in a project's files. Just before a command runs, the whole work
// tree is staged into a private bare git repository kept in the app's data (one per project
// folder, never the project's own repository) and written as a tree; right after it, a second
// tree is written and compared with the first, and the old and new texts of the changed files are
// read back, so the chat can show and restore what the command did like any other file change.
//
// Each tree written is also committed as the private repository's HEAD. Most commands change
// nothing, and then `git status` against that HEAD, with git's cache of which folders hold
// untracked files, tells so while reading only the folders whose times changed; the full staging,
// which reads every folder, runs only when status reports something or cannot be trusted.
//
// One instance serves every chat of the app. Its git steps run one at a time. Nothing here ever
// fails the command: every failure is logged and yields no mark or no changes. When git cannot be
// started at all the feature switches itself off for the rest of the run and says so once.

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/file_change.h"

namespace pelto::tools {

// The state of a folder's work tree before a command.
struct CommandMark {
    QString folder;
    QString gitDir;
    QString tree;
    bool operator==(const CommandMark &) const = default;
};

struct StatusReading {
    std::optional<QString> head;
    bool changed = true;
    bool operator==(const StatusReading &) const = default;
};

// One line of git's raw tree comparison: blob ids (none for an added or deleted side) and the
// path relative to the folder.
struct CommandDiffEntry {
    std::optional<QString> after;
    std::optional<QString> before;
    QString path;
    bool operator==(const CommandDiffEntry &) const = default;
};

// Whether `git status` may answer for a folder instead of a full staging.
enum class StatusCheck {
    whereFolderTimesHold,  // on file systems that update folder times (folderTimesTellEntryChanges)
    never,                 // every mark and comparison stages the whole folder
};

class CommandChanges {
public:
    // `root`: the folder that holds the private repositories; none switches the feature off.
    explicit CommandChanges(std::optional<QString> root, QString git = QStringLiteral("git"),
                            std::chrono::milliseconds timeout = std::chrono::seconds(15),
                            StatusCheck statusCheck = StatusCheck::whereFolderTimesHold);

    // "checkpoints" under the app's data folder.
    static QString defaultRoot();

    // None when nothing can be kept (the folder is gone, git is missing or failed).
    QCoro::Task<std::optional<CommandMark>> mark(QString folder);
    // Empty when nothing changed or nothing can be told.
    QCoro::Task<std::vector<FileChange>> since(CommandMark mark);

    // False once git could not be started; stays false for the run.
    bool isEnabled() const { return !disabled_; }
    // The sentence to show once the feature switched itself off, else none.
    std::optional<QString> disabledNote() const;
    // The same sentence, given once per run: for the first command that ran without its changes
    // being kept.
    std::optional<QString> takeDisabledNote();

    // The private repository of a folder (links resolved).
    QString repositoryFor(const QString &folder) const;

    // The most changed files kept for one command; with more, none are.
    static constexpr int maxChangedFiles = 200;
    static constexpr qint64 maxBlobBytes = 1048576;

private:
    // Runs the step after every earlier one; a failure is logged after `failure` and gives T's
    // empty value.
    template <typename T>
    QCoro::Task<T> inTurn(std::function<QCoro::Task<T>()> step, QString failure);
    QCoro::Task<std::optional<CommandMark>> markNow(QString folder);
    QCoro::Task<std::vector<FileChange>> sinceNow(CommandMark mark);
    // Standard output, and when asked standard error of a step that succeeded into `warnings`.
    QCoro::Task<std::optional<QByteArray>> git(std::optional<QString> gitDir, QStringList arguments,
                                               std::optional<QString> folder, std::optional<QByteArray> input,
                                               QByteArray *warnings = nullptr, QMap<QString, QString> environment = {});
    // Takes the links to nested repositories out of the private index; false when git failed.
    QCoro::Task<bool> dropNestedRepositories(QString gitDir, QString folder);
    // The tree `git add --all` makes of the folder now.
    QCoro::Task<std::optional<QString>> currentTree(QString gitDir, QString folder);
    // What `git status` tells of the folder against HEAD; none when it failed.
    QCoro::Task<std::optional<StatusReading>> status(QString gitDir, QString folder);
    QCoro::Task<std::optional<QString>> writeTree(QString gitDir, QString folder);
    QCoro::Task<> commitAsHead(QString gitDir, QString tree);
    QCoro::Task<> tune(QString gitDir);
    QCoro::Task<QMap<QString, QString>> blobs(QString gitDir, QSet<QString> ids);

    std::optional<QString> root_;
    QString git_;
    std::chrono::milliseconds timeout_;
    StatusCheck statusCheck_;
    bool disabled_ = false;
    QString startFailure_;
    QString gitProgram_;  // the git the first step found, started by every later one
    bool pruned_ = false;
    // The private repositories whose settings were checked in this run.
    QSet<QString> tuned_;
    // Per private repository, the tree last written and the index file it was written from: while
    // the index file is the same one, git staged nothing new and the tree is still that one.
    struct WrittenTree {
        QByteArray indexStamp;
        QString tree;
    };
    QHash<QString, WrittenTree> written_;
    // Per private repository, the commit this run made its HEAD, and that commit's tree.
    struct HeadCommit {
        QString commit;
        QString tree;
    };
    QHash<QString, HeadCommit> heads_;
    bool noteTaken_ = false;
    QSet<QString> linksCleared_;  // private repositories whose index was cleared of links this run
    QFuture<void> turn_;
};

// The paths, each NUL-terminated, of the links to nested repositories in `git ls-files -z --stage`
// output.
QByteArray nestedRepositoriesIn(const QByteArray &stagedListing);

// What `git status --porcelain=v2 -z --branch` output tells: the commit HEAD names (none before the
// first commit), and whether any change or untracked entry is reported besides the headers.
StatusReading readStatus(const QByteArray &status);

// Whether the file system holding `folder` updates a folder's times whenever an entry is added to
// or removed from it, which git's cache of untracked files relies on. Only local file systems
// known to do so count; network and user-space ones may not.
bool folderTimesTellEntryChanges(const QString &folder);

// The entries of `git diff-tree -r -z` output; regular files only.
std::vector<CommandDiffEntry> parseDiffTree(const QByteArray &raw);

}  // namespace pelto::tools
