#pragma once

#include <QWidget>

namespace pelto {

class ChatController;

// Holds the sidebar's place until the chat list takes it: the chats' titles, newest first, as
// plain rows; a click selects one.
class SidebarPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit SidebarPlaceholder(ChatController &chats, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ChatController &chats_;
};

}  // namespace pelto
