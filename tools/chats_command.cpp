// `pelto-tools chats STORE`: the chats of the conversation store in STORE, newest first, one line
// each: id, number of messages and title, separated by tabs.
#include <QDir>

#include "chat_store_session.h"

namespace pelto::tools_program {

namespace {

// Tabs and line breaks in a title would break the line format.
QString oneLine(QString text) {
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

int listChats(const QStringList &arguments) {
    if (arguments.size() != 1)
        throw UsageError(QStringLiteral("chats takes one store folder."));
    FileConversationStore store(QDir(arguments[0]).absolutePath(), StoreAccess::read);
    QByteArray out;
    for (const ConversationPtr &chat : loadChatList(store)) {
        const ConversationPtr loaded = finish(store.loadMessages(chat));
        const qsizetype count = qsizetype(loaded->messages.size() + loaded->unreadableMessages.size());
        out += (oneLine(chat->id) + u'\t' + QString::number(count) + u'\t' + oneLine(chat->title) + u'\n').toUtf8();
    }
    writeOutput(out);
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"chats", "STORE",
                                       "the chats of the conversation store in STORE: id, messages and title",
                                       listChats});

}  // namespace pelto::tools_program
