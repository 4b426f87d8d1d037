// `pelto-tools chat-search STORE QUERY`: the ids of the chats in the conversation store in STORE
// whose messages hold QUERY (literally, ignoring letter case), newest first, one a line.
#include <QDir>

#include "chat_store_session.h"

namespace pelto::tools_program {

namespace {

int searchChats(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("chat-search takes a store folder and a query."));
    // One search and the program ends: a cache of the texts read would never be used.
    FileConversationStore store(QDir(arguments[0]).absolutePath(), StoreAccess::read, 0);
    const std::vector<ConversationPtr> chats = loadChatList(store);
    std::vector<QString> ids;
    ids.reserve(chats.size());
    for (const ConversationPtr &chat : chats)
        ids.push_back(chat->id);
    const std::map<QString, SearchSnippet> found = finish(store.search(arguments[1], ids));
    QByteArray out;
    for (const QString &id : ids)
        if (found.contains(id))
            out += id.toUtf8() + '\n';
    writeOutput(out);
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"chat-search", "STORE QUERY",
                                       "the ids of the chats in the conversation store in STORE that hold QUERY",
                                       searchChats});

}  // namespace pelto::tools_program
