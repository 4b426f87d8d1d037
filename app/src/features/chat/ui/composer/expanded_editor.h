#pragma once
// The larger editor of the message box: a dialog at most 960 wide and 85 % of the window's height
// holding one borderless text field over the box's own text, so that every edit is at once the
// box's; "Done" (or Escape, or a click outside) closes it.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "shared/widgets/modal_dialog.h"

class QPlainTextEdit;
class QPushButton;

namespace pelto {

class ExpandedEditor : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 960;
    static constexpr qreal kHeightShare = 0.85;

    // Edits the text of `field`, which it follows while open.
    ExpandedEditor(QWidget *context, QPlainTextEdit *field, const QString &hint);

    QPlainTextEdit *editor() const { return editor_; }
    QPushButton *doneButton() const { return done_; }
    // The card as tall as the window allows.
    void fitToWindow();

protected:
    void hostResized() override;

private:
    void copyToField();

    QPointer<QPlainTextEdit> field_;
    QPlainTextEdit *editor_;
    QPushButton *done_;
};

// Opens the editor on `field` and completes when it closed.
QCoro::Task<void> showExpandedEditor(QWidget *context, QPlainTextEdit *field, QString hint);

}  // namespace pelto
