#pragma once
// Ctrl+R in the message box: a search field over the texts sent from it, newest first. Up and Down
// (and Ctrl+R again, to the next older match) move the selection, Enter or a click picks the text,
// which goes back into the box as it was sent, line breaks and all.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

#include "features/chat/ui/composer/input_history.h"
#include "shared/widgets/modal_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelto {

class HistorySearchDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kRowHeight = 56;
    static constexpr int kVisibleRows = 7;

    HistorySearchDialog(QWidget *context, const InputHistory &history, const QString &query);

    QLineEdit *field() const { return field_; }
    QListWidget *list() const { return list_; }
    QLabel *emptyNote() const { return empty_; }
    QPushButton *closeButton() const { return close_; }
    const QStringList &matches() const { return matches_; }
    int selection() const { return selection_; }
    std::optional<QString> result() const { return result_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search();
    void move(int delta);
    void pick(int row);
    void showSelection();

    InputHistory history_;
    QLineEdit *field_;
    QListWidget *list_;
    QLabel *empty_;
    QPushButton *close_;
    QStringList matches_;
    int selection_ = 0;
    std::optional<QString> result_;
};

// Shows the dialog over `context` and completes with the text picked, or none when it was closed.
QCoro::Task<std::optional<QString>> showHistorySearchDialog(QWidget *context, const InputHistory &history,
                                                            QString query);

}  // namespace pelto
