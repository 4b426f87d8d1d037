// Stands in for the App library in the transcript benchmark: it builds the real app through the
// library's own entry inside the real `pelto` window, opens one saved chat as the sidebar would
// (the chat controller's `select`), and prints one line of JSON: the milliseconds from the select
// until the chat's messages are in the controller's state (the store's read: noted as the state's
// change is announced, before any watcher of it runs), until the first frame of the transcript
// shows the chat's end, and the process's resident memory once the app has been idle for a while.
// Then it quits. PELTO_PROBE_CHAT names the chat, PELTO_PROBE_IDLE_MS how long to stay idle (2,000
// ms unless given).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/home/home_chat_actions.h"
#include "app/home/home_page.h"
#include "features/chat/chat_controller.h"
#include "features/chat/file_conversation_store.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"

namespace {

using pelto::HomePage;

constexpr int kBudgetMs = 60000;

[[noreturn]] void finish(const QJsonObject &seen) {
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

[[noreturn]] void fail(const QString &step) { finish({{QStringLiteral("failed"), step}}); }

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

QCoro::Task<void> idleAndFinish(QJsonObject seen) {
    const int idle =
        qEnvironmentVariableIsSet("PELTO_PROBE_IDLE_MS") ? qEnvironmentVariableIntValue("PELTO_PROBE_IDLE_MS") : 2000;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(idle);
    auto idled = qCoro(&timer, &QTimer::timeout);
    co_await idled;
    seen[QStringLiteral("residentMB")] = double(residentKilobytes()) / 1024;
    finish(seen);
}

}  // namespace

// Qt's hook before any slot of an emitted signal runs, which the library exports for its test tools.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject *caller, int signalIndex, void **argv);
    using EndCallback = void (*)(QObject *caller, int signalIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};

void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callbacks);

namespace {

// Watches one open of a chat: the state's change that brings its messages, then the first paint of
// the list that shows them at their end. A zero timer set during that paint runs once the frame is
// drawn and flushed.
class Opening : public QObject {
public:
    Opening(HomePage *page, QString id) : page_(page), id_(std::move(id)) {}

    void start() {
        pelto::ChatController &chats = page_->chatActions().chats();
        // The controller announces a new state after taking it in, so the first of its signals that
        // finds the messages there marks their arrival, before the page and the transcript see them.
        static Opening *watching = nullptr;
        static pelto::ChatController *controller = nullptr;
        watching = this;
        controller = &chats;
        static QSignalSpyCallbackSet callbacks{
            [](QObject *caller, int, void **) {
                if (caller == controller && QThread::currentThread() == caller->thread())
                    watching->sawState();
            },
            nullptr, nullptr, nullptr};
        qt_register_signal_spy_callbacks(&callbacks);
        page_->transcriptView()->list()->installEventFilter(this);
        clock_.start();
        chats.select(id_);
    }

    void sawState() {
        const pelto::ConversationPtr chat = page_ ? page_->chatActions().chats().state().selected() : nullptr;
        if (messagesMs_ < 0 && chat && chat->id == id_ && chat->messagesLoaded)
            messagesMs_ = double(clock_.nsecsElapsed()) / 1e6;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        pelto::TranscriptList *list = page_->transcriptView()->list();
        if (event->type() == QEvent::Paint && messagesMs_ >= 0 && !painted_ && list->isAttached() &&
            list->rowCount() > 0) {
            painted_ = true;
            QTimer::singleShot(0, this, [this, list] {
                seen_[QStringLiteral("messagesMs")] = messagesMs_;
                seen_[QStringLiteral("firstFrameMs")] = double(clock_.nsecsElapsed()) / 1e6;
                seen_[QStringLiteral("atEnd")] = list->offset() >= list->maxExtent() - 0.5;
                seen_[QStringLiteral("rows")] = int(list->rowCount());
                seen_[QStringLiteral("rowsMeasured")] = double(list->measuredCount());
                QCoro::Task<void> ending = idleAndFinish(seen_);
                Q_UNUSED(ending);
            });
        }
        return false;
    }

private:
    QPointer<HomePage> page_;
    QString id_;
    QElapsedTimer clock_;
    double messagesMs_ = -1;
    bool painted_ = false;
    QJsonObject seen_;
};

// Looks every 20 ms until the chat list has been read, then opens the chat.
void whenListed(QPointer<QWidget> root, std::shared_ptr<Opening> *opening) {
    HomePage *page = root ? root->findChild<HomePage *>() : nullptr;
    if (page && page->isVisible() && !page->chatActions().chats().state().conversations.empty()) {
        *opening = std::make_shared<Opening>(page, qEnvironmentVariable("PELTO_PROBE_CHAT"));
        (*opening)->start();
        return;
    }
    QTimer::singleShot(20, [root, opening] { whenListed(root, opening); });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget *pelto_app_main(QWidget *parent) {
    // The App library's own entry comes after this library in the lookup order.
    using Entry = QWidget *(*)(QWidget *);
    auto real = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, "pelto_app_main"));
    if (!real)
        fail(QStringLiteral("the app's entry"));
    QWidget *root = real(parent);
    QTimer::singleShot(kBudgetMs, [] { fail(QStringLiteral("the chat's first frame in time")); });
    static std::shared_ptr<Opening> opening;
    QTimer::singleShot(0, root, [root] { whenListed(root, &opening); });
    return root;
}
