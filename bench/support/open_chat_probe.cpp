// Stands in for the App library in the transcript benchmark: it builds the real app through the
// library's own entry inside the real `pelto` window, opens one saved chat as the sidebar would
// (the chat controller's `select`), and prints one line of JSON: the milliseconds a read of the
// chat's messages from the store takes alone (the same read the select starts, done just before it
// through a reading store of the probe's own), from the select until the chat's messages are in the state (the read
// and what the state's change does on the UI thread), until the first frame of the transcript shows
// the chat's end, and the process's resident memory once the app has been idle for a while. Then it
// quits. PELTO_PROBE_CHAT names the chat, PELTO_PROBE_IDLE_MS how long to stay idle (2,000 ms
// unless given).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <memory>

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

// Watches one open of a chat: the state's change that brings its messages, then the first paint of
// the list that shows them at their end. A zero timer set during that paint runs once the frame is
// drawn and flushed.
class Opening : public QObject {
public:
    Opening(HomePage *page, QString id, double readMs) : page_(page), id_(std::move(id)) {
        seen_[QStringLiteral("readMs")] = readMs;
    }

    void start() {
        pelto::ChatController &chats = page_->chatActions().chats();
        connect(&chats, &pelto::ChatController::changed, this, [this, &chats] {
            const pelto::ConversationPtr chat = chats.state().selected();
            if (messagesMs_ < 0 && chat && chat->id == id_ && chat->messagesLoaded)
                messagesMs_ = double(clock_.nsecsElapsed()) / 1e6;
        });
        page_->transcriptView()->list()->installEventFilter(this);
        clock_.start();
        chats.select(id_);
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
                const int idle = qEnvironmentVariableIsSet("PELTO_PROBE_IDLE_MS")
                                     ? qEnvironmentVariableIntValue("PELTO_PROBE_IDLE_MS")
                                     : 2000;
                QTimer::singleShot(idle, this, [this] {
                    seen_[QStringLiteral("residentMB")] = double(residentKilobytes()) / 1024;
                    finish(seen_);
                });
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

// Reads the chat's messages through a store of its own, timed, then opens the chat in the app.
QCoro::Task<void> readThenOpen(QPointer<HomePage> page, QString id, std::shared_ptr<Opening> *opening) {
    pelto::FileConversationStore store(pelto::defaultConversationsFolder(), pelto::StoreAccess::read);
    QCoro::Task<std::vector<pelto::ConversationPtr>> listing = store.load();
    const std::vector<pelto::ConversationPtr> chats = co_await listing;
    const auto chat = std::find_if(chats.begin(), chats.end(), [&id](const auto &c) { return c->id == id; });
    if (chat == chats.end())
        fail(QStringLiteral("the chat in the store"));
    // The first read also starts the worker threads and fills the disk cache, which the app's read
    // finds done: the second is timed.
    double readMs = 0;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<pelto::ConversationPtr> reading = store.loadMessages(*chat);
        co_await reading;
        readMs = double(clock.nsecsElapsed()) / 1e6;
    }
    if (!page)
        fail(QStringLiteral("the home page"));
    *opening = std::make_shared<Opening>(page, id, readMs);
    (*opening)->start();
}

// Looks every 20 ms until the chat list has been read, then opens the chat.
void whenListed(QPointer<QWidget> root, std::shared_ptr<Opening> *opening) {
    HomePage *page = root ? root->findChild<HomePage *>() : nullptr;
    if (page && page->isVisible() && !page->chatActions().chats().state().conversations.empty()) {
        QCoro::Task<void> opened = readThenOpen(page, qEnvironmentVariable("PELTO_PROBE_CHAT"), opening);
        Q_UNUSED(opened);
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
