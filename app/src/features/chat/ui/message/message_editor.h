#pragma once
// The editor a user's message turns into when the user edits it: a bubble of the message's shape
// holding a text field of one to twelve lines (it scrolls beyond), "Also restore files" when files
// can be put back, "Cancel" and "Send". Escape cancels and Enter sends (Shift+Enter breaks the
// line), neither while an input method is composing. It is the one real widget of a transcript row,
// made when editing starts and let go when it ends; the row's painted message reserves its place.

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace pelto {

class MessageEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 12;
    static constexpr int kRadius = 20;

    struct Actions {
        std::function<void()> submit;
        std::function<void()> cancel;
        std::function<void(bool)> setRestoreFiles;
    };

    // `restoreFiles` is the checkbox's state, or none for no checkbox; without `canSend` "Send" is
    // disabled and Enter does nothing.
    MessageEditor(const QString &text, bool canSend, std::optional<bool> restoreFiles, Actions actions,
                  QWidget *parent = nullptr);

    // The height the editor takes at `width` with `text` in its field.
    static int heightFor(const QString &text, int width);

    QString text() const;
    QPlainTextEdit *field() const { return field_; }
    QCheckBox *restoreBox() const { return restore_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *sendButton() const { return send_; }
    void setCanSend(bool canSend);
    bool composing() const;

signals:
    // The draft changed the editor's height, or its text.
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChildren();
    void elideRestoreLabel();

    Actions actions_;
    bool canSend_;
    QPlainTextEdit *field_;
    QCheckBox *restore_ = nullptr;
    QPushButton *cancel_;
    QPushButton *send_;
};

}  // namespace pelto
