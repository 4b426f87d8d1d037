/*
 * Lists a folder of 2000 small chats through the real store and works out from the results which
 * files were decoded. The trick is to spoil chat files without changing their size or time: a
 * listing that trusts the index still shows them, while one that opens them loses them. The second
 * test breaks or deletes the index itself and expects the full list and a fresh index each time.
 */
#include "features/chat/conversation_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "features/chat/chat_file_names.h"
#include "features/chat/file_conversation_store.h"
#include "shared/core/app_log.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

constexpr int chatCount = 2000;

// QString::arg fills the lowest marker left, in all its places: the number goes into the id and
// the message text, then the title into %2.
QByteArray chatLine(int i, const QString &title) {
    return QStringLiteral(
               R"({"id":"%1","title":"%2","updatedAt":"2026-01-01T00:00:00.000Z","messages":[{"role":"user","text":"hello %1"}]})")
               .arg(i)
               .arg(title)
               .toUtf8() +
           '\n';
}

// A failed ASSERT leaves only this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives 0 for a file that can't be examined.
ino_t inodeOf(const QString &path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Replaces a file's content with garbage of the same length and gives it back its old modification
// time: only a reader that decodes the file can tell.
void spoil(const QString &path) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    writeFile(path, QByteArray(before.st_size, '#'));
    // Taken from the status read before the write. utimensat sets nanoseconds, so the time comes
    // back exactly and still equals the one in the index.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Keyed by id, so the size of the map counts distinct chats.
std::map<QString, QString> titles(const std::vector<ConversationPtr> &chats) {
    std::map<QString, QString> out;
    for (const ConversationPtr &chat : chats)
        out[chat->id] = chat->title;
    return out;
}

class IndexTest : public ::testing::Test {
protected:
    // The chat files are written directly and without an index, so the first listing in each test
    // has to build one.
    void SetUp() override {
        for (int i = 0; i < chatCount; ++i)
            writeFile(chatFilePath(folder(), QString::number(i)), chatLine(i, QStringLiteral("Chat %1").arg(i)));
    }
    QString folder() const { return dir_.path() + QStringLiteral("/conversations"); }
    std::vector<ConversationPtr> list() {
        // A new store for each listing: whatever one listing knows of an earlier one must come
        // from the disk.
        FileConversationStore store(folder());
        return runTask(store.load());
    }
    QTemporaryDir dir_;
};

TEST_F(IndexTest, ListsFromTheIndexAndDecodesOnlyChangedFiles) {
    const std::vector<ConversationPtr> first = list();
    ASSERT_EQ(first.size(), size_t(chatCount));
    ASSERT_TRUE(QFileInfo::exists(indexFilePath(folder())));
    for (const ConversationPtr &chat : first)
        EXPECT_FALSE(chat->messagesLoaded);

    // Nothing changed: the index is not written again (a rewrite would be a new file).
    const ino_t indexFile = inodeOf(indexFilePath(folder()));
    EXPECT_EQ(list().size(), size_t(chatCount));
    EXPECT_EQ(inodeOf(indexFilePath(folder())), indexFile);

    // Every file but one is spoiled behind the index's back; the one touched is rewritten.
    for (int i = 1; i < chatCount; ++i)
        spoil(chatFilePath(folder(), QString::number(i)));
    // The new title is longer than "Chat 0", so the size differs even if the clock gave the same
    // modification time.
    writeFile(chatFilePath(folder(), "0"), chatLine(0, "Touched chat"));
    const std::map<QString, QString> seen = titles(list());
    ASSERT_EQ(seen.size(), size_t(chatCount)) << "a spoiled file was decoded";
    EXPECT_EQ(seen.at("0"), "Touched chat");
    // This file now holds nothing but '#', so the title can only come from the index.
    EXPECT_EQ(seen.at("1999"), "Chat 1999");
}

TEST_F(IndexTest, AMissingOrUnusableIndexIsRebuilt) {
    ASSERT_EQ(list().size(), size_t(chatCount));
    // Each text fails at a different point: parsing, the version check, the required list, and the
    // number expected under "modified" in an entry.
    const std::vector<std::pair<const char *, QByteArray>> indexes = {
        {"damaged", "{\"version\":2,\"conversations\":[{\"conv"},
        {"older version", "{\"version\":1,\"conversations\":[]}"},
        {"no conversations", "{\"version\":2}"},
        {"wrong entry",
         "{\"version\":2,\"conversations\":[{\"conversation\":{\"id\":\"3\"},\"modified\":\"x\",\"size\":1}]}"},
    };
    for (const auto &[name, text] : indexes) {
        SCOPED_TRACE(name);
        writeFile(indexFilePath(folder()), text);
        QStringList lines;
        const AppLogFunction previous = replaceAppLog([&](const QString &line) { lines << line; });
        const std::vector<ConversationPtr> chats = list();
        // The logger holds a reference to `lines`, so it has to be replaced before this round of
        // the loop ends.
        replaceAppLog(previous);
        EXPECT_EQ(chats.size(), size_t(chatCount));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith("Reading every saved conversation again, as the index is unreadable: "))
            << lines[0].toStdString();
        const std::optional<Json> rebuilt = parseJson(readFile(indexFilePath(folder())));
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ((*rebuilt)["version"], 2);
        EXPECT_EQ((*rebuilt)["conversations"].size(), size_t(chatCount));
    }
    QFile::remove(indexFilePath(folder()));
    EXPECT_EQ(list().size(), size_t(chatCount));
    EXPECT_TRUE(QFileInfo::exists(indexFilePath(folder())));

    // A chat file deleted behind the store's back leaves the index too.
    QFile::remove(chatFilePath(folder(), "5"));
    // No remaining file changed here; the entry for chat 5 that finds no file is what causes the
    // rewrite.
    EXPECT_EQ(list().size(), size_t(chatCount - 1));
    // The closing quote is part of the search, so ids such as 50 or 512 don't match.
    EXPECT_FALSE(readFile(indexFilePath(folder())).contains("\"id\":\"5\""));
}

}  // namespace
}  // namespace pelto
