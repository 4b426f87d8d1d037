/*
 * Starts the app's saved chats with and without another holder of the writer lock, and checks both
 * the notice on the home page and the files on disk. The fixture saves one chat and then removes
 * the index, so whether the index is back after a start tells whether the store wrote.
 */
#include "app/home/open_saved_chats.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/scope/app_scope.h"
#include "features/chat/chat_file_names.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/balanced_text.h"
#include "testing/file_lock_holder.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;

ConversationPtr chatNamed(const QString &id) {
    Conversation chat = Conversation::create(QStringLiteral("Saved"));
    chat.id = id;
    chat.messages.emplace_back(ChatRole::user, QStringLiteral("hello"));
    return std::make_shared<const Conversation>(std::move(chat));
}

class SavedChatsAtStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // This store ends with SetUp, before a test takes the lock or opens a store of its own.
        FileConversationStore earlier(folder());
        runTask(earlier.load());
        runTask(earlier.save({chatNamed(QStringLiteral("1"))}));
        // The index is missing, as after a crash: the writer of the store writes it again.
        QFile::remove(indexFilePath(folder()));
    }
    // The language is shared by the whole process, so a test that changes it must not leave it to
    // the next.
    void TearDown() override { AppLocalizations::setLanguage(AppLocalizations::Language::english); }

    QString folder() const { return *defaultConversationsFolder(); }

    // The home page after the app opened its saved chats, and the notice it shows.
    QString noticeAfterStart() {
        // Declared first, the scope is destroyed last, after the store and the page that use it.
        AppScope scope;
        HomePage home(scope);
        FileConversationStore store(defaultConversationsFolder());
        runTask(openSavedChats(store, &home));
        const auto *notice = home.findChild<BalancedText *>(QStringLiteral("notice"));
        // The page itself is not shown here, so isVisible() would be false for a shown notice too;
        // isVisibleTo() asks whether it would appear along with the page.
        const QString shown = notice && notice->isVisibleTo(&home) ? notice->text() : QString();
        // The page started the chat list's read; the scope and its store must outlive it.
        runTask(scope.chatController().loaded());
        return shown;
    }

    testing_support::TestEnvironment environment_;
};

TEST_F(SavedChatsAtStartUp, ASecondCopyOfTheAppSaysSoAndWritesNothing) {
    // Held until the test ends, so both starts below meet a taken lock.
    const testing_support::FileLockHolder firstCopy(writerLockPath(folder()));
    ASSERT_TRUE(firstCopy.held());
    struct Case {
        AppLocalizations::Language language;
        QString notice;
    };
    const Case cases[] = {
        {AppLocalizations::Language::english,
         "Another Pelto is already saving the chats in " + folder() + ", so this one won't save any changes to them."},
        {AppLocalizations::Language::chinese,
         QStringLiteral("另一個 Pelto 正在儲存 %1 裡的對話，所以這裡不會儲存對它們的任何變更。").arg(folder())},
    };
    for (const Case &c : cases) {
        AppLocalizations::setLanguage(c.language);
        EXPECT_EQ(noticeAfterStart(), c.notice);
    }
    // The index removed in SetUp is still missing after two starts.
    EXPECT_FALSE(QFileInfo::exists(indexFilePath(folder())));
}

TEST_F(SavedChatsAtStartUp, TheOnlyCopyOfTheAppWritesAndSaysNothing) {
    EXPECT_EQ(noticeAfterStart(), QString());
    // The same start without the lock holder brings the index back.
    EXPECT_TRUE(QFileInfo::exists(indexFilePath(folder())));
}

}  // namespace
}  // namespace pelto
