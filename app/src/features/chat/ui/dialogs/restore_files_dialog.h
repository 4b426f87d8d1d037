#pragma once
// Asks before files a chat changed go back to how they were at a restore point: what will happen,
// the files with what becomes of each, a warning for files changed outside the chat, a note for
// files git brought in since (they stay), and a refusal while other running chats work on the same
// files. The list of those chats can change while the dialog is open; the confirm button follows.

#include <QCoro/QCoroTask>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

#include "shared/models/file_snapshot.h"
#include "shared/widgets/modal_dialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelto {

class ChatController;

struct RestoreFilesDialogFields {
    std::vector<FileSnapshot> files;
    bool checkpoint = false;  // a point inside a reply, not before a message
    QSet<QString> editedOutside;
    QSet<QString> fromGitHistory;  // left as they are
    QStringList blockedBy;         // titles of the running chats sharing the files
    bool andSend = false;          // an edit of an earlier message: the files go back and it is sent
    std::optional<QString> folder;
};

class RestoreFilesDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 480;
    static constexpr int kMostBodyHeight = 320;

    RestoreFilesDialog(QWidget *context, RestoreFilesDialogFields fields);

    // The running chats sharing the files, as they are now.
    void setBlockedBy(const QStringList &titles);

    // The files that go back, and those changed outside that a restore overwrites.
    int restoredCount() const;
    int warnedCount() const;
    bool canConfirm() const;

    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The texts shown, for tests; empty when a part is not shown.
    QString messageText() const;
    QString historyNoteText() const;
    QString blockedText() const;
    QString warningText() const;
    QStringList fileLines() const;
    // True from the confirm button, false from Cancel; none after a dismissal.
    std::optional<bool> result() const { return result_; }

    static QCoro::Task<bool> ask(QWidget *context, RestoreFilesDialogFields fields);
    // The same, with the chats sharing the files followed in the chat state while it is open.
    static QCoro::Task<bool> askFollowing(QWidget *context, ChatController &chats, QString chatId,
                                          RestoreFilesDialogFields fields);

private:
    void showBlocked();

    RestoreFilesDialogFields fields_;
    QLabel *message_ = nullptr;
    QLabel *historyNote_ = nullptr;
    QLabel *blocked_;
    QLabel *warning_ = nullptr;
    QList<QLabel *> files_;
    QPushButton *cancel_;
    QPushButton *confirm_;
    std::optional<bool> result_;
};

}  // namespace pelto
