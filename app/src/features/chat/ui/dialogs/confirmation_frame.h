#pragma once
// The frame of the chat's confirmation dialogs: a title, a body that is as tall as its content up
// to a bound and scrolls beyond it, and at the end a text button that declines and a filled one
// that confirms.

#include <QString>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace pelto {

class ModalDialog;

class ConfirmationFrame {
public:
    static constexpr int kInset = 24;

    ConfirmationFrame(ModalDialog &dialog, const QString &title, int spaceBelowTitle);

    // The body's parent and its column, inset from the card's edges.
    QWidget *body() const { return inner_; }
    QVBoxLayout *column() const { return column_; }
    QPushButton *decline() const { return decline_; }
    QPushButton *confirm() const { return confirm_; }

    // Once the body is filled: fits it to `width` and at most `mostHeight`, adds the buttons and
    // puts the frame into the dialog's card.
    void finish(const QString &declineLabel, const QString &confirmLabel, int width, int mostHeight);

private:
    ModalDialog &dialog_;
    QWidget *frame_;
    QVBoxLayout *outer_;
    QScrollArea *scroll_;
    QWidget *inner_;
    QVBoxLayout *column_;
    QPushButton *decline_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

}  // namespace pelto
