/*
 * Tests the recent folder list and the folder check behind it. The list tests drive a
 * RecentFoldersController over a preferences file and compare three things: the list in memory,
 * the list in the store and the number of change signals. The last two tests call folderPresence
 * on real paths, first with the check threads free and then with them held, to tell a missing
 * folder from an unanswered check.
 */
#include "features/project/recent_folders_controller.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/project/folder_check_test_support.h"
#include "shared/storage/preferences_test_support.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::runTask;

namespace {

const QString home = QStringLiteral("/home/u");

// Builds the array shape the controller stores, so a stored value can be compared whole.
Json jsonOf(const QStringList &folders) {
    Json list = Json::array();
    for (const QString &folder : folders)
        list.push_back(folder);
    return list;
}

class RecentFolders : public preferences_testing::PreferencesFileTest {
protected:
    // Goes through storedAtNextStart and not the controller, so a test can hold the stored list
    // against the one in memory. A missing value, or one that is no array, gives an empty list.
    QStringList storedList() const {
        const std::optional<Json> stored = storedAtNextStart(RecentFoldersController::key);
        QStringList folders;
        if (stored && stored->is_array())
            for (const Json &entry : *stored)
                folders << entry.get<QString>();
        return folders;
    }
};

TEST_F(RecentFolders, AddingKeepsTheFiveNewestWithoutRepeatsOrTheHomeFolder) {
    RecentFoldersController folders(storeHolding("{}"), home);
    int changes = 0;
    QObject::connect(&folders, &RecentFoldersController::changed, [&] { ++changes; });
    // Six adds against a limit of five: each goes in front, so the last one added leads and /w/a
    // falls off the end.
    for (const char *folder : {"/w/a", "/w/b", "/w/c", "/w/d", "/w/e", "/w/f"})
        runTask(folders.add(QString::fromLatin1(folder)));
    EXPECT_EQ(folders.value(), QStringList({"/w/f", "/w/e", "/w/d", "/w/c", "/w/b"})) << "the sixth drops the oldest";
    // Putting /w/c in front gives c, f, e, d, c, b; cleaning keeps the first of the two and five
    // remain.
    runTask(folders.add(QStringLiteral("/w/c")));
    EXPECT_EQ(folders.value(), QStringList({"/w/c", "/w/f", "/w/e", "/w/d", "/w/b"})) << "a repeat moves to the front";
    EXPECT_EQ(storedList(), folders.value());

    changes = 0;
    // Cleaning drops each of these, so the new list equals the current one and the controller
    // returns before it emits or stores. "/home/u/" shows that the slash is normalised away before
    // the home check.
    for (const char *refused : {"/home/u", "/home/u/", "/home", "/"})
        runTask(folders.add(QString::fromLatin1(refused)));
    EXPECT_EQ(changes, 0) << "the home folder and its parents change nothing";
    EXPECT_EQ(storedList(), folders.value());

    // A trailing slash or a "." segment is the same folder; its newest form stands in front.
    runTask(folders.add(QStringLiteral("/w/e/")));
    // Before this call the list is e, c, f, d, b. "/w/./d" normalises to /w/d, goes in front, and
    // the older entry is dropped as a repeat.
    runTask(folders.add(QStringLiteral("/w/./d")));
    EXPECT_EQ(folders.value(), QStringList({"/w/d", "/w/e", "/w/c", "/w/f", "/w/b"}));
}

TEST_F(RecentFolders, FoldersThatDifferOnlyInCaseAreTwoAndRemovingOneKeepsTheOther) {
    RecentFoldersController folders(storeHolding("{}"), home);
    runTask(folders.add(QStringLiteral("/work/App")));
    runTask(folders.add(QStringLiteral("/work/app")));
    EXPECT_EQ(folders.value(), QStringList({"/work/app", "/work/App"}));
    // The argument is normalised before it is compared, so the trailing slash still matches
    // /work/app, while /work/App differs in case and stays.
    runTask(folders.remove(QStringLiteral("/work/app/")));
    EXPECT_EQ(folders.value(), QStringList({"/work/App"}));
    EXPECT_EQ(storedList(), QStringList({"/work/App"}));
}

TEST_F(RecentFolders, WhatWasStoredIsReadCleanedAndStoredBackCleaned) {
    // read is the list in effect right after construction; storedBack tells whether cleaning
    // changed the decoded list, which is what makes the controller store it.
    struct Case {
        const char *name;
        QByteArray stored;
        QStringList read;
        bool storedBack;
    };
    // In the first four cases cleaning changes nothing in the decoded list, so nothing is written,
    // even where the value is of the wrong kind. In the last, decoding skips the number 4;
    // cleaning then drops " /w/a/ " as a repeat, the home folder and the empty text, and stops at
    // five before it reaches /w/f.
    const std::vector<Case> cases = {
        {"an object", R"({"recent_folders.v1": {"a": "/w/a"}})", {}, false},
        {"text that is no JSON", R"({"recent_folders.v1": "not [json"})", {}, false},
        {"a JSON array in a text", R"({"recent_folders.v1": "[\"/w/a\"]"})", {"/w/a"}, false},
        {"no value", "{}", {}, false},
        {"repeats, home, blanks, other values and too many",
         R"({"recent_folders.v1": ["/w/a", " /w/a/ ", "/home/u", "", 4, "/w/b", "/w/c", "/w/d", "/w/e", "/w/f"]})",
         {"/w/a", "/w/b", "/w/c", "/w/d", "/w/e"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Preferences> store = storeHolding(c.stored);
        RecentFoldersController folders(store, home);
        EXPECT_EQ(folders.value(), c.read);
        // The constructor starts the store without waiting for it, so the cleaned list has to be
        // polled for. Cases that store nothing pass at once.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return !c.storedBack || storedAtNextStart(RecentFoldersController::key) == jsonOf(c.read); }));
        // Compares the raw value and not the list read from it: an array held in a text must still
        // be a text afterwards.
        if (!c.storedBack)
            EXPECT_EQ(Preferences(file()).value(RecentFoldersController::key),
                      store->value(RecentFoldersController::key))
                << "a list that reads as it is stays as the user had it";
    }
}

// The check asks for a directory, so a plain file counts as missing. The empty path is answered as
// missing without using a check thread.
TEST_F(RecentFolders, AFolderIsThereOnlyWhenADirectoryIs) {
    const QString folder = environment_.root() + QStringLiteral("/project");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = environment_.writeFile(QStringLiteral("plain.txt"), "text");
    EXPECT_EQ(runTask(folderPresence(folder)), FolderPresence::present);
    EXPECT_EQ(runTask(folderPresence(file)), FolderPresence::missing);
    EXPECT_EQ(runTask(folderPresence(folder + QStringLiteral("/gone"))), FolderPresence::missing);
    EXPECT_EQ(runTask(folderPresence(QString())), FolderPresence::missing);
}

TEST_F(RecentFolders, ACheckTheDiskDoesNotAnswerInTimeIsUnknownNotMissing) {
    const QString folder = environment_.root() + QStringLiteral("/project");
    ASSERT_TRUE(QDir().mkpath(folder));
    // While the checks are held, the existing folder and the missing one must give the same
    // answer, since the time limit ends the wait before either is looked at.
    folder_check_testing::HeldFolderChecks hung;
    EXPECT_EQ(runTask(folderPresence(folder, std::chrono::milliseconds(100))), FolderPresence::unknown);
    EXPECT_EQ(runTask(folderPresence(folder + QStringLiteral("/gone"), std::chrono::milliseconds(100))),
              FolderPresence::unknown);
    hung.letGo();
    // The two checks that timed out were not cancelled and may still be ahead of this one in the
    // pool; the longer limit leaves room for them.
    EXPECT_EQ(runTask(folderPresence(folder, std::chrono::milliseconds(5000))), FolderPresence::present)
        << "the threads answer again once the hung checks end";
}

}  // namespace
