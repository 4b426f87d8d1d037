// `pelto-tools pieces STORE ID [--generating]`: how the transcript lays out each model message of
// chat ID in the conversation store in STORE, one line per piece in the order shown: its kind, its
// identity and its range of the text ("text text@0 0-12") or its calls ("card call:2 call 2",
// "group group:3 calls 3-5 thought 1 before 4 ends"), under a line "message N" per model message.
// The chat counts as idle, so rounds that changed files get checkpoint lines; with --generating its
// last message counts as being written (a fence still being typed is left out) and no message offers
// checkpoints, as while the chat runs.
#include <QDir>

#include "chat_store_session.h"
#include "features/chat/ui/message/reply_pieces.h"

namespace pelto::tools_program {

namespace {

int showPieces(const QStringList &arguments) {
    QStringList positional;
    bool generating = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--generating"))
            generating = true;
        else if (argument.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("pieces has no option %1.").arg(argument));
        else
            positional.append(argument);
    }
    if (positional.size() != 2)
        throw UsageError(QStringLiteral("pieces takes a store folder and a chat id."));
    FileConversationStore store(QDir(positional[0]).absolutePath(), StoreAccess::read);
    const ConversationPtr loaded = loadChatWithMessages(store, positional[1]);
    QStringList lines;
    for (std::size_t i = 0; i < loaded->messages.size(); ++i) {
        const ChatMessage &message = loaded->messages[i];
        if (message.role != ChatRole::model)
            continue;
        ReplyPieceInputs inputs;
        inputs.message = &message;
        inputs.generating = generating && i + 1 == loaded->messages.size();
        inputs.workingFolder = loaded->workingDirectory;
        if (!generating)
            inputs.checkpointRounds = message.checkpointRounds();
        lines.append(QStringLiteral("message %1").arg(i));
        for (const ReplyPiece &piece : replyPieces(inputs))
            lines.append(QStringLiteral("  ") + describePiece(piece));
    }
    writeOutput((lines.join(u'\n') + u'\n').toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"pieces", "STORE ID [--generating]",
                                       "the pieces each model message of chat ID in STORE is shown as, in order",
                                       showPieces});

}  // namespace pelto::tools_program
