/*
 * Runs FileConversationStore against real files in a temporary folder and checks both what it
 * returns and the bytes it leaves on disk. The usual path is to save chats through one store,
 * sometimes damage or remove files by hand, then open a new store on the same folder and compare
 * what it reads. Loading comes in two steps: load() gives the list of chats, and loadMessages()
 * fills in the messages of one of them. Most tests call load() before save(), because a store that
 * hasn't loaded its index neither deletes attachments nor writes the index. The line counts of a
 * chat file show whether a save appended a record or rewrote the file whole.
 */
#include "features/chat/file_conversation_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "features/chat/chat_file_names.h"
#include "features/chat/chat_record_writer.h"
#include "shared/core/file_system_error.h"
#include "testing/file_lock_holder.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

// A file that can't be opened reads as empty bytes, so a missing file and an empty one look the
// same to the caller.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The folder is made first, since a test may place a file before any store has created it.
// ASSERT_TRUE returns from this helper only: the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void appendFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

// The piece after a final newline is dropped, so "a\nb\n" splits into "a", "b" and "" and counts
// as 2 lines. A last line without its newline still counts as one.
QList<QByteArray> linesOf(const QString &path) {
    QList<QByteArray> lines = readFile(path).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Roles alternate from the user: 3 messages give user, model, user with the texts "message 0" to
// "message 2". The time depends only on the length of the id, so two calls with the same arguments
// build equal chats and a save sees no change between them.
Conversation makeChat(const QString &id, int messages, const QString &title = QStringLiteral("Chat")) {
    Conversation chat;
    chat.id = id;
    chat.title = title;
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + id.size(), Qt::UTC);
    for (int i = 0; i < messages; ++i)
        chat.messages.emplace_back(i % 2 ? ChatRole::model : ChatRole::user, QStringLiteral("message %1").arg(i));
    return chat;
}

// A chat of one message that carries `attachment`.
Conversation chatWithAttachment(const QString &id, const Attachment &attachment) {
    Conversation chat = makeChat(id, 0);
    chat.messages.emplace_back(ChatRole::user, "see");
    chat.messages.back().attachments.push_back(attachment);
    return chat;
}

ConversationPtr shared(Conversation chat) { return std::make_shared<const Conversation>(std::move(chat)); }

// GoogleTest builds a new fixture for each test, so no files pass from one test to another. The
// "conversations" folder inside the temporary one isn't created here, which lets a test see
// whether the store creates it.
class StoreTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.path() + QStringLiteral("/conversations"); }
    QString fileOf(const QString &id) const { return chatFilePath(folder(), id); }

    // A new store shares nothing with an earlier one but the folder, so what it returns must have
    // come from disk.
    std::unique_ptr<FileConversationStore> freshStore() { return std::make_unique<FileConversationStore>(folder()); }

    std::vector<ConversationPtr> load(FileConversationStore &store) { return runTask(store.load()); }
    ConversationPtr loadMessages(FileConversationStore &store, ConversationPtr chat) {
        return runTask(store.loadMessages(std::move(chat)));
    }
    void save(FileConversationStore &store, std::vector<ConversationPtr> chats) {
        runTask(store.save(std::move(chats)));
    }

    // Chats as an earlier run of the app left them.
    void savedByAnEarlierRun(std::vector<ConversationPtr> chats) {
        // The store is local, so it is gone, and its writer lock with it, before the test opens
        // its own. It loads first so that the save also leaves an index.
        FileConversationStore store(folder());
        load(store);
        save(store, std::move(chats));
    }

    // The chat as a new run of the app reads it.
    Conversation reread(const QString &id) {
        // Goes through both steps, the list and then the messages. A missing chat is recorded as a
        // failure but doesn't stop the test, which goes on with an empty conversation.
        auto store = freshStore();
        for (const ConversationPtr &chat : load(*store))
            if (chat->id == id)
                return *loadMessages(*store, chat);
        ADD_FAILURE() << "no chat " << id.toStdString();
        return {};
    }

    QTemporaryDir dir_;
};

// Follows one chat through five kinds of save: new, grown, unchanged, renamed and shortened. Each
// real change must add only the record it needs.
TEST_F(StoreTest, WritesOnlyWhatChangedAsRecords) {
    FileConversationStore store(folder());
    load(store);
    ConversationPtr chat = shared(makeChat("1", 0));
    save(store, {chat});
    ASSERT_EQ(linesOf(fileOf("1")).size(), 1);
    // The first save writes one whole record, with an empty message list and a closing newline.
    EXPECT_TRUE(readFile(fileOf("1")).endsWith("\"messages\":[]}\n"));

    Conversation grown = *chat;
    for (int i = 0; i < 4; ++i)
        grown.messages.emplace_back(ChatRole::user, QStringLiteral("m%1").arg(i));
    chat = shared(grown);
    save(store, {chat});
    const QByteArray afterGrowth = readFile(fileOf("1"));
    // Four messages added in one save make one more line, not four.
    EXPECT_EQ(linesOf(fileOf("1")).size(), 2);

    // The same list again writes nothing, even as new objects of equal chats.
    save(store, {chat});
    save(store, {shared(*chat)});
    EXPECT_EQ(readFile(fileOf("1")), afterGrowth);

    // All 4 messages are unchanged, so the record says "from":4 with nothing to add and carries
    // the new settings.
    Conversation renamed = *chat;
    renamed.title = QStringLiteral("Renamed");
    save(store, {shared(renamed)});
    const QByteArray rename = linesOf(fileOf("1")).back();
    EXPECT_TRUE(rename.startsWith(R"({"from":4,"messages":[],"conversation":{"id":"1","title":"Renamed")"))
        << rename.toStdString();

    Conversation shortened = renamed;
    // Going from 4 messages to 2 is stored as "from":2 with an empty list: keep the first two and
    // put nothing after them. The settings didn't change, so the record leaves them out.
    shortened.messages.resize(2);
    save(store, {shared(shortened)});
    EXPECT_EQ(linesOf(fileOf("1")).back(), R"({"from":2,"messages":[]})");

    const Conversation read = reread("1");
    EXPECT_EQ(read.title, "Renamed");
    EXPECT_EQ(read.messages, shortened.messages);
}

// A chat from the list has no messages in memory. Saving it must not be taken for a chat that lost
// them all.
TEST_F(StoreTest, SettingsOfAnUnreadChatAreAppendedWithoutItsMessages) {
    savedByAnEarlierRun({shared(makeChat("7", 3))});
    FileConversationStore store(folder());
    std::vector<ConversationPtr> chats = load(store);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_FALSE(chats[0]->messagesLoaded);
    Conversation pinned = *chats[0];
    pinned.pinned = true;
    save(store, {shared(pinned)});
    // The record has no "from" and no "messages", so a reader applies the settings and leaves the
    // 3 stored messages as they were.
    EXPECT_TRUE(linesOf(fileOf("7")).back().startsWith(R"({"conversation":{"id":"7")"));
    const Conversation read = reread("7");
    EXPECT_TRUE(read.pinned);
    EXPECT_EQ(read.messages.size(), 3u);
}

// A file as earlier versions of the app wrote it: a whole record, a change that replaces the last
// reply and adds a message, and a change of the settings alone.
TEST_F(StoreTest, AFileWrittenEarlierReadsTheSameAndIsLeftAsItIs) {
    const QString id = QStringLiteral("1767225600000000");
    // The path starts with an environment variable that must name the source tree. If it is unset
    // the file isn't found, readFile() gives empty bytes, and the check below stops the test.
    const QByteArray stored =
        readFile(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") +
                 QStringLiteral("/app/src/features/chat/testdata/chat_file_written_earlier.json"));
    ASSERT_FALSE(stored.isEmpty());
    writeFile(fileOf(id), stored);

    const Conversation read = reread(id);
    EXPECT_EQ(read.title, QStringLiteral("Fix the flaky build (zlib)"));
    EXPECT_EQ(read.updatedAt.toMSecsSinceEpoch(), 1'767'225'720'000);
    EXPECT_TRUE(read.pinned);
    EXPECT_EQ(read.workingDirectory, QStringLiteral("/work/app"));
    EXPECT_TRUE(read.unreadableMessages.empty());
    // Each message encodes back to the very bytes it was stored as, so nothing of it was lost.
    const QList<QByteArray> lines = linesOf(fileOf(id));
    ASSERT_EQ(lines.size(), 3);
    const std::optional<Json> whole = parseJson(lines[0]);
    const std::optional<Json> change = parseJson(lines[1]);
    ASSERT_TRUE(whole && change);
    // Rebuilds the expected list by hand: the first 3 messages of the whole record, then all those
    // of the change. This holds because the change begins at message 3 and replaces what stood
    // there.
    std::vector<Json> expected((*whole)["messages"].begin(), (*whole)["messages"].begin() + 3);
    for (const Json &message : (*change)["messages"])
        expected.push_back(message);
    ASSERT_EQ(read.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(encodeStoredMessage(read.messages[i]), toJsonBytes(expected[i])) << "message " << i;
    EXPECT_EQ(read.messages[2].text, QStringLiteral("Add it, s'il te plaît — 謝謝"));
    EXPECT_EQ(read.messages[1].toolCalls.at(0).output->value("content", ""), "ld: cannot find -lz");
    EXPECT_EQ(read.messages[4].sentAt->toMSecsSinceEpoch(), 1'767'225'720'000);
    // A chat read and not changed is not written.
    EXPECT_EQ(readFile(fileOf(id)), stored);
}

// The file ends in the middle of a record, without a newline, as when the app stopped while
// writing.
TEST_F(StoreTest, ATornLastLineCostsOnlyThatLineAndTheNextWriteIsWhole) {
    savedByAnEarlierRun({shared(makeChat("t", 2))});
    appendFile(fileOf("t"), R"({"from":2,"messages":[{"role":"user","te)");
    FileConversationStore store(folder());
    std::vector<ConversationPtr> chats = load(store);
    ASSERT_EQ(chats.size(), 1u);
    ConversationPtr chat = loadMessages(store, chats[0]);
    EXPECT_EQ(chat->messages.size(), 2u);
    Conversation more = *chat;
    more.messages.emplace_back(ChatRole::user, QStringLiteral("after the crash"));
    save(store, {shared(more)});
    // One line shows that the file was rewritten whole. Appending would have joined the new record
    // to the torn text and made both unreadable. The count below is the 2 old messages and the new
    // one.
    EXPECT_EQ(linesOf(fileOf("t")).size(), 1);
    EXPECT_EQ(reread("t").messages.size(), 3u);
}

// The first store lives in its own block so that it is gone before the file is changed by hand.
// The second one then has to find the damage by reading.
TEST_F(StoreTest, ADamagedLineIsKeptAsideAndTheRestStaysReadable) {
    {
        FileConversationStore store(folder());
        load(store);
        Conversation chat = makeChat("d", 1);
        ConversationPtr first = shared(chat);
        save(store, {first});
        chat.messages.emplace_back(ChatRole::model, QStringLiteral("second"));
        save(store, {shared(chat)});
    }
    // A damaged record between the whole record and the last change.
    QList<QByteArray> lines = linesOf(fileOf("d"));
    ASSERT_EQ(lines.size(), 2);
    const QByteArray damaged = "{\"from\":1,\"messages\":[{\"ro\x00\x00\x00";
    // The damaged line sits between two good ones, so reading has to go on past it: the record
    // after it adds the message "second".
    writeFile(fileOf("d"), lines[0] + "\n" + damaged + "\n" + lines[1] + "\n");

    FileConversationStore store(folder());
    std::vector<ConversationPtr> chats = load(store);
    ASSERT_EQ(chats.size(), 1u);
    ConversationPtr chat = loadMessages(store, chats[0]);
    ASSERT_EQ(chat->messages.size(), 2u);
    EXPECT_EQ(chat->messages[1].text, "second");
    const QStringList aside = QDir(damagedLinesFolder(folder())).entryList(QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The kept file holds exactly the damaged line and its newline, not a copy of the whole chat
    // file.
    EXPECT_EQ(readFile(damagedLinesFolder(folder()) + u'/' + aside[0]), damaged + "\n");

    Conversation renamed = *chat;
    renamed.title = QStringLiteral("Renamed");
    save(store, {shared(renamed)});
    EXPECT_EQ(linesOf(fileOf("d")).size(), 1) << "the damaged line is gone from the chat file once kept aside";
}

TEST_F(StoreTest, AttachmentsAreSharedAndGoWithTheirLastChat) {
    // Both chats carry the same bytes, so they have the same digest and should need just one
    // stored file.
    const Attachment image = Attachment::fromBytes("dot.png", QByteArray::fromBase64("iVBORw0KGgo="));
    Conversation a = makeChat("a", 0);
    a.messages.emplace_back(ChatRole::user, "see");
    a.messages.back().attachments.push_back(image);
    Conversation b = makeChat("b", 0);
    b.messages.emplace_back(ChatRole::user, "old");
    b.messages.back().attachments.push_back(image);
    // Also an attachment that lives only in another branch.
    ChatMessage branched(ChatRole::user, "now");
    // The message with the image moves into a branch of another message. From here on, chat b
    // refers to the image only through otherBranches, so a search for references that looked at
    // the main messages alone would miss it.
    branched.otherBranches = {{b.messages.back()}};
    b.messages = {branched};
    ConversationPtr pa = shared(a);
    ConversationPtr pb = shared(b);

    FileConversationStore store(folder());
    load(store);
    save(store, {pa, pb});
    const QString stored = attachmentPath(folder(), image.contentDigest());
    EXPECT_EQ(readFile(stored), QByteArray::fromBase64("iVBORw0KGgo="));
    EXPECT_EQ(QDir(attachmentFolder(folder())).entryList(QDir::Files).size(), 1);
    // The chat file names the attachment by its digest, and the bytes themselves stay out of the
    // JSON.
    EXPECT_TRUE(readFile(fileOf("a")).contains("\"file\":\"" + image.contentDigest().toLatin1() + "\""));
    EXPECT_FALSE(readFile(fileOf("a")).contains("iVBORw0KGgo="));

    const Conversation read = reread("b");
    ASSERT_EQ(read.messages.size(), 1u);
    ASSERT_EQ(read.messages[0].otherBranches.size(), 1u);
    EXPECT_EQ(read.messages[0].otherBranches[0][0].attachments, std::vector<Attachment>{image});

    // The saved list is the full list of chats: one that is left out has its file deleted. The
    // attachment goes only when the last chat that refers to it is gone, here with the empty list.
    save(store, {pb});
    EXPECT_FALSE(QFileInfo::exists(fileOf("a")));
    EXPECT_TRUE(QFileInfo::exists(stored)) << "b still refers to it";
    save(store, {});
    EXPECT_FALSE(QFileInfo::exists(fileOf("b")));
    EXPECT_FALSE(QFileInfo::exists(stored));
}

// This store never calls load(), so it can't know which other chats use an attachment. The second
// save drops the only reference this store has seen, yet the file must stay.
TEST_F(StoreTest, NothingIsDeletedBeforeTheIndexIsLoaded) {
    const Attachment note("n.txt", "text/plain", "note");
    const Conversation a = chatWithAttachment("a", note);
    FileConversationStore store(folder());
    save(store, {shared(a)});
    save(store, {shared(makeChat("a", 1))});
    EXPECT_TRUE(QFileInfo::exists(attachmentPath(folder(), note.contentDigest())));
    EXPECT_FALSE(QFileInfo::exists(indexFilePath(folder())));
}

// The slash becomes %2F and the space %20, while "~" and the brackets stay as they are. A bare
// slash would make "a" a folder. The id must come back unchanged on reading.
TEST_F(StoreTest, IdsAreStoredUnderEncodedNames) {
    FileConversationStore store(folder());
    load(store);
    save(store, {shared(makeChat("a/b c~(1)", 1))});
    EXPECT_TRUE(QFileInfo::exists(folder() + "/a%2Fb%20c~(1).json"));
    EXPECT_EQ(reread("a/b c~(1)").messages.size(), 1u);
}

// The 60 messages of 2000 letters make a first record of about 120,000 bytes. An edit of message 0
// appends the other 59 again, which brings the file to about 238,000 bytes and still leaves 2
// lines. A second edit would reach about 356,000, so the file is written anew as a single line.
TEST_F(StoreTest, AFileGrownPastItsBoundIsRewrittenWhole) {
    FileConversationStore store(folder());
    load(store);
    Conversation chat = makeChat("g", 0);
    for (int i = 0; i < 60; ++i)
        chat.messages.emplace_back(ChatRole::user, QString(2000, QChar(u'a' + i % 26)));
    save(store, {shared(chat)});
    // Each edit of the first message appends every message again: the second one passes the bound.
    chat.messages[0].text = "edited once";
    save(store, {shared(chat)});
    EXPECT_EQ(linesOf(fileOf("g")).size(), 2);
    chat.messages[0].text = "edited twice";
    save(store, {shared(chat)});
    EXPECT_EQ(linesOf(fileOf("g")).size(), 1);
    EXPECT_EQ(reread("g").messages[0].text, "edited twice");
}

// Sets a real chat file beside four other entries. What counts is what the name leads to, so a
// link to a readable chat file is listed as well.
TEST_F(StoreTest, OnlyPlainFilesNamedLikeChatsAreListed) {
    savedByAnEarlierRun({shared(makeChat("a", 1))});
    QTemporaryDir elsewhere;
    {
        FileConversationStore other(elsewhere.path());
        load(other);
        save(other, {shared(makeChat("b", 2))});
    }
    ASSERT_TRUE(QFile::link(chatFilePath(elsewhere.path(), "b"), fileOf("b")));
    // A folder with a fitting name, a file with another ending and a link to nothing must all be
    // passed over without failing the load.
    QDir(folder()).mkpath("folder.json");
    writeFile(folder() + "/notes.txt", "{}");
    ASSERT_TRUE(QFile::link(folder() + "/nowhere", fileOf("dangling")));
    std::set<QString> ids;
    // The listed chats are shared pointers, so they stay valid even when the store that made them
    // is gone.
    for (const ConversationPtr &chat : load(*freshStore()))
        ids.insert(chat->id);
    EXPECT_EQ(ids, (std::set<QString>{"a", "b"}));
}

TEST_F(StoreTest, TwoRequestsForTheSameChatShareOneRead) {
    savedByAnEarlierRun({shared(makeChat("s", 3))});
    FileConversationStore store(folder());
    const std::vector<ConversationPtr> chats = load(store);
    ASSERT_EQ(chats.size(), 1u);
    // The call itself starts the read, before anything awaits the task. That is why the second
    // request can find the first one still under way.
    QCoro::Task<ConversationPtr> first = store.loadMessages(chats[0]);
    // A worker that wins the race ends the first read before the second is asked for; then there is
    // nothing to share, and a second read is right.
    if (first.isReady())
        GTEST_SKIP() << "the first read ended before a second request could share it";
    QCoro::Task<ConversationPtr> second = store.loadMessages(chats[0]);
    const ConversationPtr a = runTask(std::move(first));
    const ConversationPtr b = runTask(std::move(second));
    // Comparing the pointers, not the contents, is what proves that both requests got the result
    // of a single read.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->messages.size(), 3u);
}

TEST_F(StoreTest, ReadFailuresNameTheirCause) {
    writeFile(fileOf("empty"), "");
    FileConversationStore store(folder());
    EXPECT_TRUE(load(store).empty()) << "an unreadable chat is left out of the list";
    Conversation ghost = makeChat("empty", 0);
    // Marks the messages as still on disk. The chat is built by hand because the list leaves the
    // empty file out, so there is no entry to ask with.
    ghost.messagesLoaded = false;
    try {
        loadMessages(store, shared(ghost));
        ADD_FAILURE() << "read an empty file";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "The file holds no conversation.");
    }
}

TEST_F(StoreTest, AChatThatCantBeWrittenFailsTheSaveButNotTheOthers) {
    savedByAnEarlierRun({shared(makeChat("gone", 2)), shared(makeChat("kept", 1))});
    FileConversationStore store(folder());
    std::vector<ConversationPtr> chats = load(store);
    ASSERT_EQ(chats.size(), 2u);
    // Sorting by id makes the positions certain: chats[0] is "gone" and chats[1] is "kept",
    // whatever order load() gives.
    std::sort(chats.begin(), chats.end(),
              [](const ConversationPtr &a, const ConversationPtr &b) { return a->id < b->id; });
    // The unread chat's file went away behind the store's back, so its new title has nowhere to go.
    QFile::remove(fileOf("gone"));
    Conversation renamed = *chats[0];
    renamed.title = QStringLiteral("Renamed");
    ConversationPtr kept = loadMessages(store, chats[1]);
    Conversation grown = *kept;
    grown.messages.emplace_back(ChatRole::user, QStringLiteral("still saved"));
    // The chat that fails comes first in the list, so a save that stopped at the first error would
    // lose the other one's new message. The error must still reach the caller after the rest is
    // written: "kept" goes from 1 message to 2.
    EXPECT_THROW(save(store, {shared(renamed), shared(grown)}), FileSystemError);
    EXPECT_EQ(reread("kept").messages.size(), 2u);
}

TEST_F(StoreTest, TheListKnowsHowTheLastReplyEndedWithoutReadingMessages) {
    // With 2 messages the last one is a reply from the model, and the interruption is put on that
    // one.
    Conversation failed = makeChat("failed", 2);
    failed.messages.back().interruption = ReplyInterruption{QStringLiteral("The model is overloaded.")};
    Conversation answered = makeChat("answered", 1);
    answered.messages.emplace_back(ChatRole::model, QStringLiteral("done"));
    savedByAnEarlierRun({shared(failed), shared(answered)});
    // Once from the chat files themselves, once from the index they left.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 0)
            QFile::remove(indexFilePath(folder()));
        // The first run finds no index and has to work from the chat files, then leaves an index
        // for the second run. Neither run calls loadMessages(), so the answer must come with the
        // list.
        auto store = freshStore();
        std::map<QString, ConversationPtr> chats;
        for (const ConversationPtr &chat : load(*store))
            chats[chat->id] = chat;
        ASSERT_EQ(chats.size(), 2u);
        EXPECT_EQ(chats["failed"]->lastReplyInterruption(),
                  ReplyInterruption{QStringLiteral("The model is overloaded.")});
        EXPECT_EQ(chats["answered"]->lastReplyInterruption(), std::nullopt);
    }
}

// Covers a store with no folder at all and one whose folder doesn't exist. Both give an empty list
// and count as loaded, and loading must not create the missing folder.
TEST_F(StoreTest, WithoutAFolderNothingIsKept) {
    FileConversationStore store(std::nullopt);
    EXPECT_TRUE(load(store).empty());
    EXPECT_TRUE(store.indexLoaded());
    save(store, {shared(makeChat("x", 1))});
    FileConversationStore missing(folder());
    EXPECT_TRUE(load(missing).empty());
    EXPECT_TRUE(missing.indexLoaded());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// Loads the same folder twice, first with an unreadable chat file present and then without it, to
// show that the sweep waits until every chat file can be read.
TEST_F(StoreTest, LoadSweepsOnlyAttachmentsNoReadableChatCanNeed) {
    const Attachment note("n.txt", "text/plain", "kept note");
    const Conversation a = chatWithAttachment("a", note);
    savedByAnEarlierRun({shared(a)});
    const QString used = attachmentPath(folder(), note.contentDigest());
    const QString unused = attachmentPath(folder(), QString(64, u'e'));
    // A leftover of an unfinished write is named after its target with an ending added. Whether it
    // may go depends on the name before that ending, not on its own.
    const QString usedLeftover = used + ".123-0badf00d.tmp";
    const QString unusedLeftover = unused + ".123-0badf00d.tmp";
    for (const QString &path : {unused, usedLeftover, unusedLeftover})
        writeFile(path, "x");

    // A chat file that can't be read may be the one that refers to the unused-looking files.
    writeFile(fileOf("broken"), "{\"id\":\"broken\",\"title\":\"B\",\"upd");
    {
        FileConversationStore store(folder());
        // Only "a" is listed. The cut-off file could refer to anything, so all four files must
        // survive this load.
        ASSERT_EQ(load(store).size(), 1u);
        for (const QString &path : {used, unused, usedLeftover, unusedLeftover})
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    QFile::remove(fileOf("broken"));
    FileConversationStore store(folder());
    ASSERT_EQ(load(store).size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(used));
    EXPECT_TRUE(QFileInfo::exists(usedLeftover)) << "its base name is still in use";
    EXPECT_FALSE(QFileInfo::exists(unused));
    EXPECT_FALSE(QFileInfo::exists(unusedLeftover));
}

// Here a save, not a load, would delete the attachment: the empty list drops chat "a", the only
// readable chat that uses it.
TEST_F(StoreTest, SaveDeletesNoAttachmentWhileAChatFileIsUnreadable) {
    const Attachment note("n.txt", "text/plain", "shared note");
    const Conversation a = chatWithAttachment("a", note);
    savedByAnEarlierRun({shared(a)});
    // A copy of the chat whose first line got damaged still names the attachment in a later line.
    const QByteArray reference =
        "{\"from\":0,\"messages\":[{\"role\":\"user\",\"text\":\"x\",\"attachments\":[{\"name\":\"n.txt\","
        "\"mimeType\":\"text/plain\",\"file\":\"" +
        note.contentDigest().toLatin1() + "\"}]}]}\n";
    // The first line can't be read, so "b" isn't listed, but its second line still names the same
    // digest.
    writeFile(fileOf("b"), "#damaged#\n" + reference);
    FileConversationStore store(folder());
    ASSERT_EQ(load(store).size(), 1u);
    save(store, {});
    EXPECT_FALSE(QFileInfo::exists(fileOf("a")));
    EXPECT_TRUE(QFileInfo::exists(attachmentPath(folder(), note.contentDigest())));
}

TEST_F(StoreTest, AStoreThatIsNotTheWriterReadsButNeverWrites) {
    savedByAnEarlierRun({shared(makeChat("r", 2))});
    // What a writer would change on reading: a missing index, and a damaged line it keeps aside.
    QFile::remove(indexFilePath(folder()));
    appendFile(fileOf("r"), "#damaged#\n");
    const QByteArray before = readFile(fileOf("r"));
    // Takes the writer lock before any store of this test opens. The store of the earlier run is
    // already gone, so the lock is free to take.
    const testing_support::FileLockHolder otherWriter(writerLockPath(folder()));
    ASSERT_TRUE(otherWriter.held());
    struct Case {
        const char *name;
        StoreAccess access;
        QString refusal;
    };
    // The first store asks to write and finds the lock taken, while the second never asks. Both
    // must read alike and refuse to save, each with its own message.
    const Case cases[] = {
        {"a writer that finds another one", StoreAccess::write,
         "Another Pelto is already saving the chats in " + folder() + ", so this one won't save any changes to them."},
        {"a reader", StoreAccess::read, "This conversation store was opened for reading only."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileConversationStore store(folder(), c.access);
        const std::vector<ConversationPtr> chats = load(store);
        ASSERT_EQ(chats.size(), 1u);
        // The damaged line is skipped in memory, so both messages are still read.
        EXPECT_EQ(loadMessages(store, chats[0])->messages.size(), 2u);
        // Only the store that wanted to write reports a refusal; for a reader there was nothing to
        // refuse.
        EXPECT_EQ(store.writeRefused(), c.access == StoreAccess::write);
        Conversation renamed = *chats[0];
        renamed.title = QStringLiteral("Renamed");
        try {
            save(store, {shared(renamed)});
            ADD_FAILURE() << "saved beside another writer";
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), c.refusal);
        }
    }
    // After both cases there is still no index and no folder of damaged lines, and the chat file
    // has the same bytes as before.
    EXPECT_FALSE(QFileInfo::exists(indexFilePath(folder())));
    EXPECT_FALSE(QFileInfo::exists(damagedLinesFolder(folder())));
    EXPECT_EQ(readFile(fileOf("r")), before);
}

// Two stores in one process must not shut each other out. They hold the lock together, and it
// becomes free only when the second one goes.
TEST_F(StoreTest, StoresOfOneFolderShareTheWriterLockUntilTheLastGoes) {
    using testing_support::FileLockHolder;
    const QString lock = writerLockPath(folder());
    std::unique_ptr<FileConversationStore> first = freshStore();
    save(*first, {shared(makeChat("a", 1))});
    EXPECT_FALSE(FileLockHolder::isFree(lock)) << "the first save takes the lock";
    std::unique_ptr<FileConversationStore> second = freshStore();
    ASSERT_EQ(load(*second).size(), 1u);
    // The first store still holds the lock here, yet the second isn't refused.
    EXPECT_FALSE(second->writeRefused());
    first.reset();
    EXPECT_FALSE(FileLockHolder::isFree(lock));
    save(*second, {shared(makeChat("a", 2))});
    second.reset();
    EXPECT_TRUE(FileLockHolder::isFree(lock));
    FileConversationStore reader(folder(), StoreAccess::read);
    ASSERT_EQ(load(reader).size(), 1u);
    EXPECT_TRUE(FileLockHolder::isFree(lock)) << "a reader never takes it";
}

TEST_F(StoreTest, SearchFindsLiteralTextInUnreadChatsAndCachesIt) {
    Conversation english = makeChat("en", 0);
    english.messages.emplace_back(ChatRole::user, "How do I rotate the TLS certificate (v2.1)?");
    english.messages.emplace_back(ChatRole::model, "Run the rotate script first.");
    Conversation chinese = makeChat("zh", 0);
    chinese.messages.emplace_back(ChatRole::user, QStringLiteral("请帮我检查数据库迁移脚本"));
    savedByAnEarlierRun({shared(english), shared(chinese), shared(makeChat("other", 3))});
    // The last argument limits the cached search texts. The messages come to 43 + 28 characters in
    // "en", 12 in "zh" and 27 in "other", 110 in all, so they can't all stay cached and some have
    // to be read again.
    FileConversationStore store(folder(), StoreAccess::write, 80);
    load(store);
    // The id "missing" belongs to no chat, and a search must pass over it without failing.
    const std::vector<QString> ids = {"en", "zh", "other", "missing"};
    struct Case {
        QString query;
        std::map<QString, QString> snippets;
    };
    // Case is ignored, and the snippet comes from the first message that matches: "rotate" is in
    // both English messages but gives the first. The query "c.*" is plain text, not a pattern, so
    // it finds nothing, and neither does an empty query.
    const std::vector<Case> cases = {
        {"tls CERTIFICATE (V2.1)", {{"en", "How do I rotate the TLS certificate (v2.1)?"}}},
        {"rotate", {{"en", "How do I rotate the TLS certificate (v2.1)?"}}},
        {"the rotate script", {{"en", "Run the rotate script first."}}},
        {QStringLiteral("数据库"), {{"zh", QStringLiteral("请帮我检查数据库迁移脚本")}}},
        {"message 2", {{"other", "message 2"}}},
        {"c.*", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const std::map<QString, SearchSnippet> found = runTask(store.search(c.query, ids));
        std::map<QString, QString> texts;
        for (const auto &[id, snippet] : found)
            texts[id] = snippet.text;
        EXPECT_EQ(texts, c.snippets);
        // Checked after each query, since every search may add texts to the cache.
        EXPECT_LE(store.searchTexts().total(), 80);
    }
    EXPECT_GE(store.searchTexts().size(), 1);

    // A chat's saved messages replace its cached text.
    Conversation changed = english;
    changed.messages.emplace_back(ChatRole::user, "now about kubernetes");
    // The list names all three chats, because one left out of a save would be deleted.
    std::vector<ConversationPtr> all = {shared(changed), shared(chinese), shared(makeChat("other", 3))};
    save(store, all);
    // The new word is only in the message just saved, so a cached text from before the save would
    // give no result.
    EXPECT_EQ(runTask(store.search("KUBERNETES", ids)).size(), 1u);
}

}  // namespace
}  // namespace pelto
