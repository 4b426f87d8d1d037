// `pelto-tools chat-append STORE CHAT_ID TEXT...`: appends one user message per TEXT to a chat of the
// conversation store in STORE, making the chat when it is missing, and exits 0 only once they are
// saved. It loads, reads and saves through the store as the app does, so a test can kill it at any
// moment and check what the app finds afterwards.
#include <QDateTime>
#include <QDir>

#include "chat_store_session.h"

namespace pelto::tools_program {

namespace {

int append(const QStringList &arguments) {
    if (arguments.size() < 3)
        throw UsageError(QStringLiteral("chat-append needs a store folder, a chat id and at least one text."));
    const QString id = arguments[1];
    if (id.isEmpty())
        throw UsageError(QStringLiteral("The chat id is empty."));
    FileConversationStore store(QDir(arguments[0]).absolutePath());
    std::vector<ConversationPtr> chats = loadChatList(store);
    const auto found =
        std::find_if(chats.begin(), chats.end(), [&](const ConversationPtr &chat) { return chat->id == id; });
    Conversation chat;
    if (found != chats.end()) {
        chat = *finish(store.loadMessages(*found));
    } else {
        chat.id = id;
        chat.title = arguments[2];
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &text : arguments.mid(2)) {
        ChatMessage message(ChatRole::user, text);
        message.sentAt = now;
        chat.messages.push_back(std::move(message));
    }
    chat.updatedAt = now;
    auto updated = std::make_shared<const Conversation>(std::move(chat));
    if (found != chats.end())
        *found = updated;
    else
        chats.insert(chats.begin(), updated);
    finish(saved(store, std::move(chats)));
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"chat-append", "STORE CHAT_ID TEXT...",
                                       "append user messages to a chat of the conversation store in STORE", append});

}  // namespace pelto::tools_program
