#pragma once
// Asks for a chat's new title: the current one selected in a field, Save only while the text holds
// more than white space. The title comes back as typed, spaces and all.

#include <QCoro/QCoroTask>
#include <optional>

#include "shared/widgets/modal_dialog.h"

class QLineEdit;
class QPushButton;

namespace pelto {

class RenameChatDialog : public ModalDialog {
    Q_OBJECT

public:
    RenameChatDialog(QWidget *context, const QString &title);

    QLineEdit *field() const { return field_; }
    QPushButton *saveButton() const { return save_; }
    // The typed title once Save (or Enter) closed the dialog; none after Cancel or a dismissal.
    std::optional<QString> result() const { return result_; }

    // Opens the dialog and completes with its result.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context, QString title);

private:
    void trySave();

    QLineEdit *field_;
    QPushButton *save_;
    std::optional<QString> result_;
};

}  // namespace pelto
