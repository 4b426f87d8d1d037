// How the chat controller saves and what it tells the transcript: saves coalesced behind a slow
// write, a folder that can't be written shown once and tried again after ten seconds, no chat file
// deleted while the chat list was never taken in, and the entry events of each operation.
#include <QFile>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/conversations_save_error.h"

// Lists of events read as a line when a comparison fails.
static void PrintTo(const QStringList &list, std::ostream *out) { *out << list.join(", ").toStdString(); }

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// The file store behind a gate: writes wait while it is shut; every list handed over is kept.
class GatedStore : public QObject, public ConversationStore {
    Q_OBJECT
public:
    explicit GatedStore(std::shared_ptr<FileConversationStore> inner) : inner_(std::move(inner)) {}

    QCoro::Task<std::vector<ConversationPtr>> load() override {
        QCoro::Task<std::vector<ConversationPtr>> loading = inner_->load();
        std::vector<ConversationPtr> loaded = co_await loading;
        if (failLoad)
            throw AppError(QStringLiteral("An attachment could not be swept."));
        co_return loaded;
    }
    QCoro::Task<ConversationPtr> loadMessages(ConversationPtr conversation) override {
        return inner_->loadMessages(std::move(conversation));
    }
    QCoro::Task<void> save(std::vector<ConversationPtr> conversations, MissingChats missing) override {
        saved.push_back(conversations);
        while (shut) {
            auto opening = qCoro(this, &GatedStore::opened);
            co_await opening;
        }
        QCoro::Task<void> writing = inner_->save(std::move(conversations), missing);
        co_await writing;
    }
    QCoro::Task<std::map<QString, SearchSnippet>> search(QString query, std::vector<QString> ids) override {
        return inner_->search(std::move(query), std::move(ids));
    }
    void open() {
        shut = false;
        emit opened();
    }

    bool shut = false;
    bool failLoad = false;
    std::vector<std::vector<ConversationPtr>> saved;

signals:
    void opened();

private:
    std::shared_ptr<FileConversationStore> inner_;
};

TEST(ChatControllerSaving, TenSavesDuringOneWriteLeadToOneMoreWriteOfTheNewestList) {
    ChatScope scope;
    auto gated = std::make_shared<GatedStore>(std::make_shared<FileConversationStore>(scope.env.root() + "/chats"));
    scope.store = gated;
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Hi.")));
    ChatController &chats = scope.start();
    runTask(chats.send(QStringLiteral("Hello.")));
    runTask(chats.saved());
    const QString id = scope.onlyChat()->id;

    gated->shut = true;
    const std::size_t before = gated->saved.size();
    chats.rename(id, QStringLiteral("Title 0"));
    ASSERT_EQ(gated->saved.size(), before + 1);
    for (int i = 1; i <= 10; ++i)
        chats.rename(id, QStringLiteral("Title %1").arg(i));
    EXPECT_EQ(gated->saved.size(), before + 1) << "the other lists wait behind the write";
    gated->open();
    runTask(chats.saved());

    ASSERT_EQ(gated->saved.size(), before + 2);
    EXPECT_EQ(gated->saved.back().front()->title, QStringLiteral("Title 10"));
}

TEST(ChatControllerSaving, AChatsFolderThatIsAFileShowsTheErrorOnceAndIsTriedAgainAfterTenSeconds) {
    ChatScope scope;
    // A plain file where the folder should be: no permission lets anyone make the folder there.
    const QString folder = scope.env.writeFile("chats", "not a folder");
    auto gated = std::make_shared<GatedStore>(std::make_shared<FileConversationStore>(folder));
    scope.store = gated;
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Hi.")));
    ChatController &chats = scope.start();
    int errorsShown = 0;
    std::shared_ptr<const AppError> shown;
    QObject::connect(&chats, &ChatController::changed, [&] {
        if (chats.state().error != shown) {
            shown = chats.state().error;
            if (dynamic_cast<const ConversationsSaveError *>(shown.get()))
                ++errorsShown;
        }
    });

    runTask(chats.send(QStringLiteral("Hello.")));
    runTask(chats.saved());
    EXPECT_GE(gated->saved.size(), 2u) << "the reply's start and its end both tried";
    EXPECT_EQ(errorsShown, 1);
    EXPECT_EQ(scope.clock->pending(), 1);

    const std::size_t tried = gated->saved.size();
    scope.clock->advance(std::chrono::seconds(9));
    EXPECT_EQ(gated->saved.size(), tried);
    scope.clock->advance(std::chrono::seconds(1));
    runTask(chats.saved());
    EXPECT_EQ(gated->saved.size(), tried + 1);
    EXPECT_EQ(errorsShown, 1) << "a run of failures shows once";

    QFile::remove(folder);
    scope.clock->advance(std::chrono::seconds(10));
    runTask(chats.saved());
    EXPECT_EQ(gated->saved.size(), tried + 2);
    EXPECT_EQ(scope.clock->pending(), 0);
    EXPECT_TRUE(QFile::exists(folder + "/index.json") || QDir(folder).exists());
    EXPECT_TRUE(dynamic_cast<const ConversationsSaveError *>(chats.state().error.get()))
        << "the error stays until something replaces it";
}

TEST(ChatControllerSaving, NoSaveDeletesAChatTheListNeverTookIn) {
    ChatScope scope;
    const QString folder = scope.env.root() + "/chats";
    Conversation kept = Conversation::create(QStringLiteral("Kept"));
    kept.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Remember me.")));
    {
        FileConversationStore writer(folder);
        runTask(writer.save({std::make_shared<const Conversation>(kept)}));
    }
    auto gated = std::make_shared<GatedStore>(std::make_shared<FileConversationStore>(folder));
    gated->failLoad = true;
    scope.store = gated;
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Hi.")));
    ChatController &chats = scope.start();
    ASSERT_TRUE(chats.state().error);

    runTask(chats.send(QStringLiteral("Hello.")));
    scope.stopController();

    FileConversationStore reader(folder);
    const std::vector<ConversationPtr> all = runTask(reader.load());
    QStringList titles;
    for (const ConversationPtr &chat : all)
        titles.append(chat->title);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Hello.", "Kept"}));
}

// The events of one chat as text, in order; repeated updates of one entry count once, as a streamed
// reply redraws as often as its chunks come.
class EntryLog {
public:
    explicit EntryLog(ChatController &chats) {
        QObject::connect(&chats, &ChatController::entryAdded,
                         [this](const QString &, qsizetype i) { add(QStringLiteral("added %1").arg(i)); });
        QObject::connect(&chats, &ChatController::entryUpdated,
                         [this](const QString &, qsizetype i) { add(QStringLiteral("updated %1").arg(i)); });
        QObject::connect(&chats, &ChatController::entriesRemoved,
                         [this](const QString &, qsizetype first, qsizetype n) {
                             add(QStringLiteral("removed %1+%2").arg(first).arg(n));
                         });
    }
    QStringList take() { return std::exchange(events_, {}); }

private:
    void add(const QString &event) {
        if (events_.isEmpty() || events_.back() != event)
            events_.append(event);
    }
    QStringList events_;
};

TEST(ChatControllerSaving, EachOperationNamesTheEntriesItChanged) {
    ChatScope scope;
    scope.server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}));
    scope.server.enqueue(anthropicAnswer(QStringLiteral("Two lines.")));
    scope.server.enqueue(ScriptedResponse::json(
        R"({"type":"error","error":{"type":"invalid_request_error","message":"That model is gone."}})", 400));
    ScriptedResponse silent;
    silent.hangBeforeHeaders = true;
    scope.server.enqueue(silent);
    ChatController &chats = scope.start();
    EntryLog log(chats);

    runTask(chats.send(QStringLiteral("Read the notes.")));
    const QString id = scope.onlyChat()->id;
    // The question and the reply join; the reply grows in place; its end unmarks it.
    EXPECT_EQ(log.take(), (QStringList{"added 0", "added 1", "updated 0", "updated 1"}));

    runTask(chats.send(QStringLiteral("Again."), SendOptions{{}, id, {}, {}}));
    // A failed reply that wrote nothing is dropped; the question stays with the chat's error.
    EXPECT_EQ(log.take(), (QStringList{"added 2", "added 3", "updated 2", "removed 3+1"}));
    ASSERT_TRUE(scope.onlyChat()->error);
    EXPECT_TRUE(scope.onlyChat()->error->contains(QStringLiteral("That model is gone.")))
        << scope.onlyChat()->error->toStdString();

    QCoro::Task<void> sending = chats.send(QStringLiteral("Once more."), SendOptions{{}, id, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 4; }, 30000));
    EXPECT_EQ(log.take(), (QStringList{"added 3", "added 4", "updated 3"}));
    chats.stop(id);
    runTask(std::move(sending));
    // What the draft still held is drawn before the empty reply goes.
    EXPECT_EQ(log.take(), (QStringList{"updated 4", "removed 4+1"}));

    chats.rename(id, QStringLiteral("Renamed"));
    EXPECT_TRUE(log.take().isEmpty()) << "a new title changes no entry";
}

}  // namespace

#include "chat_controller_saving_test.moc"
