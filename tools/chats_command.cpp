// `pelto-tools chats STORE`: the chats of the conversation store in STORE, newest first, one line
// each: id, number of messages and title, separated by tabs.
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <variant>

#include "chat_store_session.h"
#include "features/chat/chat_file_io.h"
#include "features/chat/chat_file_names.h"
#include "features/chat/chat_file_reader.h"

namespace pelto::tools_program {

namespace {

// Tabs and line breaks in a title would break the line format.
QString oneLine(QString text) {
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

// The number of messages the chat file holds once its records are applied, unreadable ones
// included, as the chat shows them when opened; or why the file can't be read.
std::variant<qsizetype, QString> messageCount(const QString &path) {
    try {
        const ChatFileContent content = readChatFile(readWholeFile(path, chatFileLimit));
        return qsizetype(content.conversation["messages"].size());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

int listChats(const QStringList &arguments) {
    if (arguments.size() != 1)
        throw UsageError(QStringLiteral("chats takes one store folder."));
    const QString folder = QDir(arguments[0]).absolutePath();
    FileConversationStore store(folder, StoreAccess::read);
    const std::vector<ConversationPtr> chats = loadChatList(store);
    std::vector<QString> paths;
    paths.reserve(chats.size());
    for (const ConversationPtr &chat : chats)
        paths.push_back(chatFilePath(folder, chat->id));
    // A few workers read all the files, rather than a thread of its own for each chat.
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    const auto counts =
        QtConcurrent::blockingMapped<std::vector<std::variant<qsizetype, QString>>>(&workers, paths, messageCount);
    QByteArray out;
    for (std::size_t i = 0; i < chats.size(); ++i) {
        if (const auto *failure = std::get_if<QString>(&counts[i]))
            throw AppError(*failure);
        out += (oneLine(chats[i]->id) + u'\t' + QString::number(std::get<qsizetype>(counts[i])) + u'\t' +
                oneLine(chats[i]->title) + u'\n')
                   .toUtf8();
    }
    writeOutput(out);
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"chats", "STORE",
                                       "the chats of the conversation store in STORE: id, messages and title",
                                       listChats});

}  // namespace pelto::tools_program
