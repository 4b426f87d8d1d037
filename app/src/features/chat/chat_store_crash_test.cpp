// A writer killed at random moments, again and again, never leaves a chat that can't be read whole
// or an attachment missing that a readable chat refers to.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include "features/chat/chat_file_names.h"
#include "features/chat/chat_file_reader.h"
#include "features/chat/file_conversation_store.h"
#include "features/chat/stored_attachments.h"
#include "shared/core/app_log.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The facts every state the churn saves keeps: message i has the text "<i>|..." and the title
// begins with "n=<number of messages> ".
void expectConsistent(const QString &file, const Json &chat) {
    const Json &messages = chat["messages"];
    const QString title = chat["title"].get<QString>();
    EXPECT_TRUE(title.startsWith(QStringLiteral("n=%1 ").arg(messages.size())))
        << file.toStdString() << ": " << title.toStdString() << " with " << messages.size() << " messages";
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(messages[i]["text"].get<QString>().startsWith(QString::number(i) + u'|'))
            << file.toStdString() << " message " << i;
}

// What is on the disk: every chat file decodes whole and every attachment it names exists.
void checkFiles(const QString &folder) {
    QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        try {
            const ChatFileContent content = readChatFile(readFile(path));
            EXPECT_TRUE(content.damaged.empty());
            expectConsistent(path, content.conversation);
            DigestSet digests;
            collectStoredDigests(content.conversation["messages"], digests);
            for (const QString &digest : digests)
                EXPECT_TRUE(QFileInfo::exists(attachmentPath(folder, digest)))
                    << "missing attachment " << digest.toStdString();
        } catch (const std::exception &error) {
            ADD_FAILURE() << "unreadable: " << error.what();
        }
    }
}

// What the app finds: the same chats through the store, each with all its messages and attachments.
void checkStore(const QString &folder) {
    QStringList log;
    const AppLogFunction previous = replaceAppLog([&](const QString &line) { log << line; });
    FileConversationStore store(folder);
    const std::vector<ConversationPtr> chats = runTask(store.load());
    EXPECT_EQ(chats.size(), size_t(QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size()));
    for (const ConversationPtr &chat : chats) {
        const ConversationPtr read = runTask(store.loadMessages(chat));
        EXPECT_TRUE(read->unreadableMessages.empty());
        for (std::size_t i = 0; i < read->messages.size(); ++i)
            EXPECT_TRUE(read->messages[i].text.startsWith(QString::number(i) + u'|'));
    }
    replaceAppLog(previous);
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(QStringLiteral("missing attachment")) || line.contains(QStringLiteral("unreadable")))
            << line.toStdString();
}

TEST(ChatStoreCrashTest, KilledWritersLeaveEveryChatWhole) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/conversations");
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QRandomGenerator random(20261217);
    int killedWhileRunning = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QProcess churn;
        churn.start(program, {QStringLiteral("chat-churn"), folder, QString::number(random.generate())});
        ASSERT_TRUE(churn.waitForStarted(10000));
        // The kills spread over the writes that follow start-up, however long start-up takes.
        ASSERT_TRUE(churn.waitForReadyRead(30000)) << churn.readAllStandardError().toStdString();
        QThread::msleep(random.bounded(30, 400));
        if (churn.state() == QProcess::Running) {
            ::kill(pid_t(churn.processId()), SIGKILL);
            ++killedWhileRunning;
        }
        ASSERT_TRUE(churn.waitForFinished(10000));
        EXPECT_EQ(churn.exitStatus(), QProcess::CrashExit) << churn.readAllStandardError().toStdString();
        checkFiles(folder);
        checkStore(folder);
    }
    EXPECT_EQ(killedWhileRunning, 40);
    EXPECT_FALSE(QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
}

}  // namespace
}  // namespace pelto
