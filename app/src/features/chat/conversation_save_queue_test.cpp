// Saves handed over faster than the store writes them: one at a time, the newest state on disk at
// the end, and a failing store reported without stalling the queue.
#include "features/chat/conversation_save_queue.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "features/chat/file_conversation_store.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

// The real store, counting how many of its saves run at once.
class CountingStore : public FileConversationStore {
public:
    using FileConversationStore::FileConversationStore;

    QCoro::Task<void> save(std::vector<ConversationPtr> conversations, MissingChats) override {
        mostAtOnce = std::max(mostAtOnce, ++running);
        ++calls;
        QCoro::Task<void> saving = FileConversationStore::save(std::move(conversations));
        try {
            co_await saving;
        } catch (...) {
            --running;
            throw;
        }
        --running;
    }

    int running = 0;
    int mostAtOnce = 0;
    int calls = 0;
};

std::vector<ConversationPtr> chatTitled(const QString &title) {
    Conversation chat;
    chat.id = QStringLiteral("1767225600000000");
    chat.title = title;
    chat.updatedAt = QDateTime::currentDateTimeUtc();
    chat.messages = {ChatMessage(ChatRole::user, title)};
    return {std::make_shared<const Conversation>(std::move(chat))};
}

TEST(ConversationSaveQueue, WritesOneSaveAtATimeAndEndsWithTheNewestState) {
    QTemporaryDir folder;
    CountingStore store(folder.path());
    ConversationSaveQueue queue(store);
    QStringList saved;
    QObject::connect(&queue, &ConversationSaveQueue::saved,
                     [&](const std::vector<ConversationPtr> &chats) { saved.append(chats.front()->title); });

    for (int i = 0; i < 30; ++i)
        queue.save(chatTitled(QStringLiteral("version %1").arg(i)));
    runTask(queue.settled());

    EXPECT_TRUE(queue.isIdle());
    EXPECT_EQ(store.mostAtOnce, 1);
    // The first save starts at once; the lists that came while it ran collapse into the newest.
    EXPECT_EQ(store.calls, 2);
    EXPECT_EQ(saved, (QStringList{"version 0", "version 29"}));

    FileConversationStore reread(folder.path());
    const std::vector<ConversationPtr> chats = runTask(reread.load());
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats.front()->title, QStringLiteral("version 29"));
    EXPECT_EQ(runTask(reread.loadMessages(chats.front()))->messages.front().text, QStringLiteral("version 29"));
}

TEST(ConversationSaveQueue, AFailedSaveIsReportedAndTheNextOneStillRuns) {
    QTemporaryDir folder;
    // A file where the store's folder should be: every save fails.
    const QString blocked = folder.filePath(QStringLiteral("chats"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CountingStore store(blocked);
    ConversationSaveQueue queue(store);
    QStringList errors;
    QObject::connect(&queue, &ConversationSaveQueue::failed, [&](const QString &error) { errors.append(error); });

    queue.save(chatTitled(QStringLiteral("a")));
    runTask(queue.settled());
    queue.save(chatTitled(QStringLiteral("b")));
    runTask(queue.settled());

    EXPECT_EQ(store.calls, 2);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_FALSE(errors.front().isEmpty());
    EXPECT_TRUE(queue.isIdle());
}

}  // namespace
}  // namespace pelto
