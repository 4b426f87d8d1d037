#pragma once
// The chats that need the user or are still at work, most urgent first, to jump to one: a click or
// Enter on a row closes the dialog with that chat. The list is taken once when it opens.

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

#include "features/chat/chat_activity.h"
#include "shared/widgets/modal_dialog.h"

class QListWidget;
class QPushButton;

namespace pelto {

class AttentionDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 52;

    AttentionDialog(QWidget *context, std::vector<AttentionEntry> entries);

    // Null without entries.
    QListWidget *list() const { return list_; }
    QPushButton *closeButton() const { return close_; }
    std::optional<QString> result() const { return result_; }

    // The id of the chat picked; none when the dialog was closed otherwise.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, std::vector<AttentionEntry> entries);

    // The line under a row's title: the kind, and the chat's folder when it has one.
    static QString subtitle(const AttentionEntry &entry);

private:
    void pick(int row);

    std::vector<AttentionEntry> entries_;
    QListWidget *list_ = nullptr;
    QPushButton *close_;
    std::optional<QString> result_;
};

}  // namespace pelto
