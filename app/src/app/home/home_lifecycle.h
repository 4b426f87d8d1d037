#pragma once
// The home page's part in the app's life rather than in one view: at start it carries on the chats
// the last quit remembered and archives idle chats (again every hour and whenever the days change);
// it answers the window's close by asking while chats still run, remembering them for the next
// start, waiting for the chat files and closing the terminals and hook sessions.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace pelto {

class AutoArchiveController;
class ChatController;

class HomeLifecycle : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kArchiveEvery{3600};

    // `page` shows the dialogs and toasts; the lifecycle ends with it.
    HomeLifecycle(QWidget *page, ChatController &chats, AutoArchiveController &archive);
    ~HomeLifecycle() override;

    // The start-up steps; each waits for the first frame and runs on its own.
    void start();
    // Answers the window's close from now on: the close waits for `quit`.
    void watchWindowClose(QWidget *window);

    // Closes the app's terminal tabs and waits for their shells; none: there are none to close.
    std::function<QCoro::Task<void>()> closeTerminals;
    // The chats a loop keeps running, which idle archiving leaves alone.
    std::function<QSet<QString>()> chatsWithLoops;

    // True: the app may exit. False: the user chose to stay, and the replies go on.
    QCoro::Task<bool> quit();
    QCoro::Task<void> resumeChatsFromLastQuit();
    QCoro::Task<void> archiveIdleChats();

signals:
    // A quit was answered with exit and the window is closing.
    void exiting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> closeApp();
    QCoro::Task<bool> endSessions();

    QPointer<QWidget> page_;
    ChatController &chats_;
    AutoArchiveController &archive_;
    QTimer archiveTimer_;
    QPointer<QWidget> window_;
    bool quitting_ = false;
    bool exiting_ = false;
};

}  // namespace pelto
