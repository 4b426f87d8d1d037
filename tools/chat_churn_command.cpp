// `pelto-tools chat-churn STORE SEED`: changes the chats of the conversation store in STORE without
// end, as a busy app would, through one store and one save at a time: appends messages with
// attachments, takes messages back, edits the first message (a rewrite once the file has grown
// enough), renames chats with and without their messages read, deletes chats and starts the
// store again. A crash test kills it at random moments and checks what is left.
//
// Every state it saves keeps two facts a checker can verify: message i has the text "<i>|" and
// the chat's title begins with "n=<number of messages> ".
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>

#include "chat_store_session.h"

namespace pelto::tools_program {

namespace {

constexpr int chatCount = 4;

QString chatId(int k) { return QStringLiteral("churn %1/x").arg(k); }

QString titleFor(std::size_t count, quint32 version) { return QStringLiteral("n=%1 v%2").arg(count).arg(version); }

ChatMessage numbered(std::size_t i, QRandomGenerator &random) {
    ChatMessage message(i % 2 == 0 ? ChatRole::user : ChatRole::model,
                        QString::number(i) + u'|' + QString(int(random.bounded(400, 1600)), u'x'));
    // A few shared contents, so that chats share attachment files and a deletion has to tell.
    const int kind = int(random.bounded(6));
    if (kind < 4)
        message.attachments.emplace_back(QStringLiteral("note.txt"), QStringLiteral("text/plain"),
                                         QStringLiteral("shared note %1").arg(kind));
    else if (kind == 4)
        message.attachments.emplace_back(QStringLiteral("own.txt"), QStringLiteral("text/plain"),
                                         QStringLiteral("own note %1").arg(random.generate()));
    return message;
}

class Churn {
public:
    Churn(QString folder, quint32 seed) : folder_(std::move(folder)), random_(seed) {}

    [[noreturn]] void run() {
        start();
        // Tells a crash test that start-up is over, so its kills fall among the writes even on a
        // slow or busy machine.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (;;) {
            step();
            finish(saved(*store_, chats_));
        }
    }

private:
    void start() {
        store_ = std::make_unique<FileConversationStore>(folder_);
        chats_ = loadChatList(*store_);
    }

    std::vector<ConversationPtr>::iterator find(const QString &id) {
        return std::find_if(chats_.begin(), chats_.end(), [&](const ConversationPtr &c) { return c->id == id; });
    }

    Conversation loaded(const ConversationPtr &chat) { return *finish(store_->loadMessages(chat)); }

    void step() {
        const QString id = chatId(int(random_.bounded(chatCount)));
        auto at = find(id);
        const int op = int(random_.bounded(100));
        if (at == chats_.end()) {
            Conversation chat;
            chat.id = id;
            chat.updatedAt = QDateTime::currentDateTimeUtc();
            chat.title = titleFor(0, random_.generate());
            chats_.push_back(std::make_shared<const Conversation>(std::move(chat)));
            return;
        }
        if (op < 3) {
            start();  // as after a restart: the list comes from the index, messages are read lazily
            return;
        }
        if (op < 8) {
            chats_.erase(at);
            return;
        }
        if (op < 16 && !(*at)->messagesLoaded) {
            // A rename of a chat whose messages were never read: the count comes from the title.
            Conversation chat = **at;
            const QString count = chat.title.section(u' ', 0, 0).mid(2);
            chat.title = QStringLiteral("n=%1 v%2").arg(count).arg(random_.generate());
            *at = std::make_shared<const Conversation>(std::move(chat));
            return;
        }
        Conversation chat = loaded(*at);
        if (op < 30 && chat.messages.size() >= 2) {
            chat.messages.resize(chat.messages.size() - 2);
        } else if (op < 40 && !chat.messages.empty()) {
            chat.messages.front() = numbered(0, random_);
        } else {
            const int added = int(random_.bounded(1, 4));
            for (int k = 0; k < added; ++k)
                chat.messages.push_back(numbered(chat.messages.size(), random_));
        }
        chat.title = titleFor(chat.messages.size(), random_.generate());
        chat.updatedAt = QDateTime::currentDateTimeUtc();
        *at = std::make_shared<const Conversation>(std::move(chat));
    }

    QString folder_;
    QRandomGenerator random_;
    std::unique_ptr<FileConversationStore> store_;
    std::vector<ConversationPtr> chats_;
};

int churn(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("chat-churn takes a store folder and a seed."));
    bool ok = false;
    const quint32 seed = arguments[1].toUInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("The seed is not a whole number."));
    Churn(QDir(arguments[0]).absolutePath(), seed).run();
}

}  // namespace

const RegisterSubcommand registration({"chat-churn", "STORE SEED",
                                       "change the chats of the conversation store in STORE until killed", churn});

}  // namespace pelto::tools_program
