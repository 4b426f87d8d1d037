#pragma once
// The dialog that brings back one of several stashed prompts: a search field over the prompts'
// texts, attachment names and folders, the matching prompts newest first (each deletable in
// place), and Close. It reads the stash live: a prompt deleted here, or stashed elsewhere while it
// is open, changes the list at once.

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

#include "features/chat/stashed_prompt.h"
#include "shared/widgets/modal_dialog.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace pelto {

class PromptStashController;
class StashListModel;

// What a search looks in: the text, each attachment's name and the folder, a line each, lower-cased.
QString stashHaystack(const StashedPrompt &prompt);
// The prompts holding every word of the query (split at white space, case ignored), in the
// stash's order; all of them for a query without words.
std::vector<StashedPrompt> searchPromptStash(const std::vector<StashedPrompt> &prompts, const QString &query);
// The detail line of a row: the folder's last part, the number of files and when it was stashed.
QString stashDetailLine(const StashedPrompt &prompt);

class PromptStashDialog : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kRowHeight = 64;
    static constexpr int kMostListHeight = 384;

    PromptStashDialog(QWidget *context, PromptStashController &stash);
    ~PromptStashDialog() override;

    QLineEdit *field() const { return field_; }
    QListView *list() const { return list_; }
    QLabel *emptyText() const { return empty_; }
    QPushButton *closeButton() const { return close_; }
    // The matches shown now and the selected row among them.
    const std::vector<StashedPrompt> &matches() const;
    int selection() const;
    std::optional<StashedPrompt> picked() const { return picked_; }
    // The rectangle of a row's delete button, in the list's viewport.
    QRect deleteRect(int row) const;

    static QCoro::Task<std::optional<StashedPrompt>> ask(QWidget *context, PromptStashController &stash);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void move(int delta);
    void pick(std::optional<int> row);

    PromptStashController &stash_;
    QLineEdit *field_;
    QListView *list_;
    StashListModel *model_;
    QLabel *empty_;
    QPushButton *close_;
    int selection_ = 0;
    std::optional<StashedPrompt> picked_;
};

QCoro::Task<std::optional<StashedPrompt>> showPromptStashDialog(QWidget *context, PromptStashController &stash);

}  // namespace pelto
