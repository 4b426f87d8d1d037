// `pelto-tools chat-show STORE ID`: the chat ID of the conversation store in STORE as the chat would
// show it after a restart, one line each: "message ROLE[, interrupted while writing | , failed:
// ERROR]", then "  text TEXT" and "  call NAME TARGET STATUS" for each of its tool calls, with line
// breaks in texts escaped.
#include <QDir>

#include "chat_store_session.h"
#include "reply_console.h"

namespace pelto::tools_program {

namespace {

QString interruptionOf(const ChatMessage &message) {
    if (!message.interruption)
        return {};
    if (message.interruption->error)
        return QStringLiteral(", failed: ") + *message.interruption->error;
    return QStringLiteral(", interrupted while writing");
}

int showChat(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("chat-show takes a store folder and a chat id."));
    FileConversationStore store(QDir(arguments[0]).absolutePath(), StoreAccess::read);
    const ConversationPtr loaded = loadChatWithMessages(store, arguments[1]);
    QStringList lines{QStringLiteral("chat ") + oneLine(loaded->title)};
    for (const ChatMessage &message : loaded->messages) {
        lines.append(QStringLiteral("message ") + chatRoleName(message.role) + interruptionOf(message));
        lines.append(QStringLiteral("  text ") + oneLine(message.text));
        for (const ToolCall &call : message.toolCalls)
            lines.append(QStringLiteral("  call ") + (call.hasName() ? call.name() : QStringLiteral("?")) + u' ' +
                         oneLine(callTarget(call)) + u' ' + oneLine(callStatus(call)));
    }
    if (!loaded->unreadableMessages.empty())
        lines.append(QStringLiteral("unreadable %1").arg(loaded->unreadableMessages.size()));
    writeOutput((lines.join(u'\n') + u'\n').toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"chat-show", "STORE ID",
                                       "the messages and tool calls of chat ID in the conversation store in STORE",
                                       showChat});

}  // namespace pelto::tools_program
