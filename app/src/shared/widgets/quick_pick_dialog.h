#pragma once

#include "shared/widgets/modal_dialog.h"

#include <functional>

class QAbstractItemView;
class QLineEdit;

namespace pelto {

// The frame of the quick-pick dialogs: a search field that takes the focus at once, a divider and
// the caller's list. Up and Down on the field move through the list; Return submits. A list that is
// an item view is as tall as its rows, up to the card's limit, so two results make a short card.
class QuickPickDialog : public ModalDialog {
    Q_OBJECT
public:
    QuickPickDialog(QWidget *context, QLineEdit *field, const QString &hint, std::function<void(int)> onMove,
                    std::function<void()> onSubmit, QWidget *list);

    ~QuickPickDialog() override;

    QLineEdit *field() const { return field_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitList();

    QLineEdit *field_;
    QAbstractItemView *view_ = nullptr;
    std::function<void(int)> onMove_;
    std::function<void()> onSubmit_;
};

}  // namespace pelto
