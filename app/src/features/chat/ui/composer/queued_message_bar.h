#pragma once
// The thin bar above the message box while a message waits behind the running reply (or was left
// over when it ended): its first line, a tap to take it back into the box, a close button to drop
// it, and a menu that also sends it at once while the chat is idle.

#include <QWidget>
#include <functional>

#include "features/chat/chat_state.h"

class QMenu;
class QTimer;

namespace pelto {

class IconButton;

class QueuedMessageBar : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QueuedMessage message;
        std::function<void()> onEdit;
        std::function<void()> onDiscard;
        std::function<void()> onSendNow;  // absent while the chat runs
    };

    explicit QueuedMessageBar(Inputs inputs, QWidget *parent = nullptr);

    // "Queued" while the chat runs, "Not sent" once it could be sent.
    QString word() const;
    // Up to the first line break; with no text, the first attachment's name.
    QString firstLine() const;
    // The menu as it would open now; the caller owns it.
    QMenu *makeMenu();
    IconButton *closeButton() const { return close_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void openMenu(const QPoint &global);

    Inputs inputs_;
    IconButton *close_;
    QTimer *longPress_;
};

}  // namespace pelto
