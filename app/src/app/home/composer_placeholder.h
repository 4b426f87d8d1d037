#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace pelto {

// Holds the message box's place until the composer takes it: a plain text field in the box's
// frame, at most 720 wide, centred under the chat.
class ComposerPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ComposerPlaceholder(QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return field_; }
    bool hasFocus() const;
    void focus();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QPlainTextEdit> field_;
};

}  // namespace pelto
