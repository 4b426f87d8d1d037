/*
 * Handles what the home page does when it starts and when its window closes. At the start it
 * resumes chats from the last quit and archives idle ones, and it repeats the archiving on a timer
 * and when the archive settings change. A close of the watched window is held back while a
 * coroutine asks about running chats, saves and ends the sessions; then the window is closed a
 * second time and let through. The object can be destroyed while a coroutine waits, so self, a
 * QPointer to it, is tested before members are used again.
 */
#include "app/home/home_lifecycle.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotimer.h>

#include "features/chat/auto_archive_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/ui/dialogs/quit_dialog.h"
#include "l10n/chat_management_texts.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

constexpr std::chrono::seconds kArchiveToast{8};

// Lets the frame being built finish before a start-up step goes on.
QCoro::Task<void> afterThisFrame() {
    // Even a sleep of zero resumes from the event loop, never inside the caller.
    QCoro::Task<> frame = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await frame;
}

}  // namespace

// The page is also the QObject parent, so this object goes with it. Both controllers are used by
// reference and must outlive it.
HomeLifecycle::HomeLifecycle(QWidget *page, ChatController &chats, AutoArchiveController &archive)
    : QObject(page), page_(page), chats_(chats), archive_(archive) {
    archiveTimer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kArchiveEvery));
    // Dropping the task does not cancel it: a QCoro coroutine starts at once and runs on without
    // its task object.
    connect(&archiveTimer_, &QTimer::timeout, this, [this] { QCoro::Task<void> archiving = archiveIdleChats(); });
    connect(&archive_, &AutoArchiveController::changed, this,
            [this] { QCoro::Task<void> archiving = archiveIdleChats(); });
}

HomeLifecycle::~HomeLifecycle() {
    if (window_)
        window_->removeEventFilter(this);
}

// Neither task is awaited, and both pause before their first step, so this returns before a chat
// is touched. The timer's first tick comes a full interval later, hence the direct archiving call.
void HomeLifecycle::start() {
    QCoro::Task<void> resuming = resumeChatsFromLastQuit();
    QCoro::Task<void> archiving = archiveIdleChats();
    archiveTimer_.start();
}

// Only one window is watched at a time; null ends the watching.
void HomeLifecycle::watchWindowClose(QWidget *window) {
    if (window_ == window)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window)
        window->installEventFilter(this);
}

bool HomeLifecycle::eventFilter(QObject *watched, QEvent *event) {
    // Once exiting_ is set, the close passes like other events. Without that test the final close
    // would ask again.
    if (watched != window_ || event->type() != QEvent::Close || exiting_)
        return QObject::eventFilter(watched, event);
    // The close waits for the answer; a second close while asking changes nothing.
    event->ignore();
    if (!quitting_) {
        QCoro::Task<void> closing = closeApp();
    }
    // True keeps the event from the window itself, which might otherwise accept the close.
    return true;
}

QCoro::Task<void> HomeLifecycle::closeApp() {
    const QPointer<HomeLifecycle> self(this);
    // Set before the first wait, so a close that arrives while the question is open finds it.
    quitting_ = true;
    QCoro::Task<bool> asking = quit();
    const bool exit = co_await asking;
    if (!self)
        co_return;
    // Cleared after a refusal too, so the next close asks again.
    quitting_ = false;
    if (!exit || !window_)
        co_return;
    exiting_ = true;
    emit exiting();
    // Queued: the answer may come before the close event that asked has been handled, and a close
    // inside that event's handling would be swallowed with it.
    QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
}

// Answers whether the app may exit. The question is asked only if a chat runs and the page is
// visible; otherwise pending saves are written and the quit goes on.
QCoro::Task<bool> HomeLifecycle::quit() {
    const QPointer<HomeLifecycle> self(this);
    std::vector<ConversationPtr> running = chats_.runningChats();
    if (!running.empty() && page_ && page_->isVisible()) {
        QStringList titles;
        for (const ConversationPtr &chat : running)
            titles << chat->title;
        QCoro::Task<std::optional<QuitChoice>> asking = QuitDialog::ask(page_, titles);
        const std::optional<QuitChoice> choice = co_await asking;
        if (!self)
            co_return false;
        // A dialog closed without a choice counts as staying, and nothing has been stopped or
        // saved for the quit by then.
        if (!choice || !choice->quit)
            co_return false;
        QCoro::Task<void> preparing = chats_.prepareToQuit(choice->resume);
        co_await preparing;
    } else {
        // Nothing runs, but a rename, an archive or a reply that ended a moment ago may still be
        // on its way to the chat files.
        QCoro::Task<void> flushing = chats_.flushSaves();
        co_await flushing;
    }
    if (!self)
        co_return true;
    QCoro::Task<bool> ending = endSessions();
    co_return co_await ending;
}

QCoro::Task<bool> HomeLifecycle::endSessions() {
    const QPointer<HomeLifecycle> self(this);
    if (closeTerminals) {
        // The copy keeps the callable and its captures alive during the wait, even if this object
        // is destroyed or the member is replaced.
        const std::function<QCoro::Task<void>()> close = closeTerminals;
        QCoro::Task<void> closing = close();
        co_await closing;
        if (!self)
            co_return true;
    }
    QCoro::Task<void> ending = chats_.endAllHookSessions();
    co_await ending;
    co_return true;
}

QCoro::Task<void> HomeLifecycle::resumeChatsFromLastQuit() {
    const QPointer<HomeLifecycle> self(this);
    QCoro::Task<void> frame = afterThisFrame();
    co_await frame;
    if (!self || !page_)
        co_return;
    QCoro::Task<int> resuming = chats_.resumeChatsFromLastQuit(ChatManagementTexts::current().continueWhereLeftOff());
    const int resumed = co_await resuming;
    // Stays silent when no chat was resumed.
    if (resumed > 0 && self && page_)
        showToast(page_, ChatManagementTexts::current().continuingChats(resumed));
}

QCoro::Task<void> HomeLifecycle::archiveIdleChats() {
    const QPointer<HomeLifecycle> self(this);
    QCoro::Task<void> frame = afterThisFrame();
    co_await frame;
    if (!self || !page_)
        co_return;
    // Read after the pause, so the run uses the settings as they are now. Zero days or no duration
    // means that nothing is archived.
    const int days = archive_.days();
    const std::optional<std::chrono::milliseconds> idle = archive_.idleDuration();
    if (days <= 0 || !idle)
        co_return;
    // Without the callback no chat is exempt.
    const QSet<QString> leaveAlone = chatsWithLoops ? chatsWithLoops() : QSet<QString>();
    QCoro::Task<QSet<QString>> archiving = chats_.archiveIdle(*idle, leaveAlone);
    const QSet<QString> archived = co_await archiving;
    if (archived.isEmpty() || !self || !page_)
        co_return;
    ToastOptions options;
    options.actionLabel = ChatManagementTexts::current().undo();
    options.undo = true;
    options.duration = kArchiveToast;
    // The toast can outlast this coroutine and this object, so the action holds its own copies.
    // Undo brings back just the chats this run archived, not those of earlier runs.
    options.onAction = [self, archived] {
        if (self)
            self->chats_.setArchived(archived, false);
    };
    showToast(page_, ChatManagementTexts::current().archivedIdleChats(int(archived.size()), days), options);
}

}  // namespace pelto
