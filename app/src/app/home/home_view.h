#pragma once
// Which page the main window shows. It starts at the chat on every launch and is never saved;
// views change it by replacing its value.

#include <QObject>

namespace pelto {

enum class HomeView { chat, board, artifacts, media, scheduled, remote, agent };

class HomeViewController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    HomeView state() const { return state_; }
    // Announces only a real change.
    void set(HomeView view) {
        if (view == state_)
            return;
        state_ = view;
        emit changed();
    }

signals:
    void changed();

private:
    HomeView state_ = HomeView::chat;
};

}  // namespace pelto
