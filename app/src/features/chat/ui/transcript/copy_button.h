#pragma once
// The one control that puts a message's text on the clipboard, as an icon button (message actions)
// or a labelled text button (code block headers); after a press it shows "Copied" for two seconds.
// Each press starts its own wait, so two quick presses clear the mark two seconds after the first.

#include <QAbstractButton>
#include <QObject>

#include "features/chat/ui/transcript/button_row_element.h"

namespace pelto {

class CopyFeedback : public QObject {
    Q_OBJECT
public:
    static constexpr int kCopiedMs = 2000;

    using QObject::QObject;

    bool copied() const { return copied_; }
    // Puts exactly `text` on the clipboard as plain text, then marks it copied for a while.
    void copy(const QString &text);

signals:
    void changed();

private:
    bool copied_ = false;
};

// The copy control's look as it stands: a copy icon or, while copied, a check mark; "Copy" or
// "Copied" as its label when labelled, else as its tooltip. Painted holders (a code block's header)
// draw it with this and keep a `CopyFeedback` for its two seconds.
void describeCopyButton(PaintedButton &button, bool copied, bool labelled);

class CopyButton : public QAbstractButton {
    Q_OBJECT
public:
    CopyButton(QString text, int iconSize, bool labelled, QWidget *parent = nullptr);

    void setText(QString text) { text_ = std::move(text); }
    bool copied() const { return feedback_.copied(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    QString text_;
    int iconSize_;
    bool labelled_;
    bool hovered_ = false;
    CopyFeedback feedback_;
};

// The same control inside a painted row.
class CopyButtonElement : public ButtonRowElement {
public:
    // `trailing` places the button at the row's end, under a user's message.
    CopyButtonElement(QString text, int iconSize, bool trailing = false);

    void setText(QString text) { text_ = std::move(text); }
    bool copied() const { return feedback_.copied(); }
    void press() { feedback_.copy(text_); }
    int naturalWidth() const { return button_.naturalSize().width(); }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

protected:
    std::vector<PaintedButton *> buttons() override { return {&button_}; }

private:
    void refresh();

    QString text_;
    bool trailing_;
    PaintedButton button_;
    CopyFeedback feedback_;
};

}  // namespace pelto
