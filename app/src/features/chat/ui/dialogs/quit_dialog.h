#pragma once
// Asks before the app quits while chats are still working: how many, the first five by name, and
// whether to carry them on at the next start (off until the user ticks it).

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

#include "shared/widgets/modal_dialog.h"

class QCheckBox;
class QPushButton;

namespace pelto {

struct QuitChoice {
    bool quit = false;
    bool resume = false;

    bool operator==(const QuitChoice &) const = default;
};

class QuitDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int kNamedChats = 5;
    static constexpr int kContentWidth = 440;

    // `titles`: the running chats in list order.
    QuitDialog(QWidget *context, const QStringList &titles);

    QCheckBox *resumeBox() const { return resume_; }
    QPushButton *quitButton() const { return quit_; }
    QPushButton *cancelButton() const { return cancel_; }
    // The choice once a button closed the dialog; none after a dismissal.
    std::optional<QuitChoice> result() const { return result_; }

    static QCoro::Task<std::optional<QuitChoice>> ask(QWidget *context, QStringList titles);

private:
    QCheckBox *resume_;
    QPushButton *cancel_;
    QPushButton *quit_;
    std::optional<QuitChoice> result_;
};

}  // namespace pelto
