// The restore-files dialog: its texts and marks for files made by the chat, changed outside it and
// brought in by git, the singular forms, when its button can confirm, and its list of chats in the
// way following a real running chat until that chat stops.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/restore_test_support.h"
#include "features/chat/ui/dialogs/restore_files_dialog.h"
#include "l10n/app_localizations.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// A shown parent for the dialogs. It waits until the window is exposed, so that a dialog opened
// over it has a real surface and size.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(900, 700);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

}  // namespace

// Five files cover the marks: created by the chat, kept by git, edited outside, created and
// edited, and untouched outside the project folder.
TEST(RestoreFilesDialogTest, MarksEachFileAndCountsOnlyWhatGoesBack) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    Window window;
    RestoreFilesDialogFields fields;
    fields.folder = QStringLiteral("/p");
    // A file without text did not exist at the restore point and is deleted by the restore.
    fields.files = {{QStringLiteral("/p/made.txt"), std::nullopt},
                    {QStringLiteral("/p/pulled.txt"), QStringLiteral("old")},
                    {QStringLiteral("/p/mine.txt"), QStringLiteral("old")},
                    {QStringLiteral("/p/made-and-mine.txt"), std::nullopt},
                    {QStringLiteral("/elsewhere/plain.txt"), QStringLiteral("old")}};
    // The pulled file is in this set and in fromGitHistory, which shows that being kept hides the
    // warning mark.
    fields.editedOutside = {QStringLiteral("/p/pulled.txt"), QStringLiteral("/p/mine.txt"),
                            QStringLiteral("/p/made-and-mine.txt")};
    fields.fromGitHistory = {QStringLiteral("/p/pulled.txt")};
    RestoreFilesDialog dialog(&window.widget, fields);
    dialog.open();

    // Five files less the one git keeps; the warned count is likewise three edited paths less the
    // same one.
    EXPECT_EQ(dialog.restoredCount(), 4);
    EXPECT_EQ(dialog.warnedCount(), 2) << "a file kept from git history is not overwritten";
    EXPECT_TRUE(dialog.messageText().startsWith(QStringLiteral("These 4 files go back to how they were before")));
    EXPECT_TRUE(dialog.historyNoteText().startsWith(QStringLiteral("1 file stays as it is:")));
    EXPECT_TRUE(dialog.warningText().startsWith(QStringLiteral("2 files were changed outside this chat")));
    EXPECT_TRUE(dialog.blockedText().isEmpty());
    // Paths under the folder are shown relative to it, while the one elsewhere stays whole. The
    // order is that of the fields.
    EXPECT_EQ(dialog.fileLines(),
              (QStringList{"made.txt  (deleted: created by AI)", "pulled.txt  (kept: from Git history)",
                           "mine.txt  (changed outside the chat)",
                           "made-and-mine.txt  (deleted: created by AI)  (changed outside the chat)",
                           "/elsewhere/plain.txt"}));
    EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("Restore files"));
    EXPECT_TRUE(dialog.confirmButton()->isEnabled());
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), false);
}

TEST(RestoreFilesDialogTest, WhenGitKeepsEveryFileOnlyAnEditCanGoOn) {
    Window window;
    for (const bool andSend : {false, true}) {
        SCOPED_TRACE(andSend ? "an edit" : "a restore");
        RestoreFilesDialogFields fields;
        fields.files = {{QStringLiteral("/p/a.txt"), QStringLiteral("a")},
                        {QStringLiteral("/p/b.txt"), QStringLiteral("b")}};
        fields.editedOutside = {QStringLiteral("/p/a.txt"), QStringLiteral("/p/b.txt")};
        // Every file is kept, so the restored and the warned count are both 0 and only andSend can
        // enable the button.
        fields.fromGitHistory = fields.editedOutside;
        fields.andSend = andSend;
        RestoreFilesDialog dialog(&window.widget, fields);
        EXPECT_TRUE(dialog.messageText().isEmpty());
        EXPECT_TRUE(dialog.historyNoteText().startsWith(QStringLiteral("2 files stay as they are:")));
        EXPECT_TRUE(dialog.warningText().isEmpty());
        EXPECT_EQ(dialog.confirmButton()->isEnabled(), andSend);
        EXPECT_EQ(dialog.confirmButton()->text(),
                  andSend ? QStringLiteral("Restore and send") : QStringLiteral("Restore files"));
    }
}

// The dialog reads its texts while it is constructed, so the second language needs a new dialog
// after the switch. The dialogs are not opened, since texts and button state are ready after
// construction.
TEST(RestoreFilesDialogTest, OneFileReadsInTheSingularInBothLanguages) {
    Window window;
    RestoreFilesDialogFields fields;
    fields.files = {{QStringLiteral("/p/a.txt"), QStringLiteral("a")}};
    fields.editedOutside = {QStringLiteral("/p/a.txt")};
    fields.checkpoint = true;
    // One file would go back, yet the chat in the way alone keeps the button disabled.
    fields.blockedBy = {QStringLiteral("Other chat")};
    {
        RestoreFilesDialog dialog(&window.widget, fields);
        EXPECT_TRUE(
            dialog.messageText().startsWith(QStringLiteral("This file goes back to how it was at this checkpoint")));
        EXPECT_TRUE(
            dialog.warningText().startsWith(QStringLiteral("1 file was changed outside this chat since it last "
                                                           "read or changed it;")));
        EXPECT_EQ(dialog.blockedText(), QStringLiteral("Another chat is still working on these files: Other chat. "
                                                       "Restore once it finishes or is stopped, so that neither "
                                                       "overwrites the other's changes."));
        EXPECT_FALSE(dialog.confirmButton()->isEnabled());
    }
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    // Two titles show the separator of the language at work between them.
    fields.blockedBy = {QStringLiteral("甲"), QStringLiteral("乙")};
    {
        RestoreFilesDialog dialog(&window.widget, fields);
        EXPECT_TRUE(dialog.messageText().startsWith(QStringLiteral("這個檔案會回到這個檢查點的狀態")));
        EXPECT_TRUE(dialog.blockedText().contains(QStringLiteral("甲、乙")));
        EXPECT_EQ(dialog.confirmButton()->text(), QStringLiteral("還原檔案"));
    }
    // The language is shared by the whole process, so it is put back for the tests that follow.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

// Runs against a real controller and a test server: the dialog opens free, is blocked when a
// second chat starts, and is freed when that chat stops.
TEST(RestoreFilesDialogTest, TheButtonEnablesItselfWhenTheChatInTheWayStops) {
    ChatScope scope;
    const QString file = scope.project + QStringLiteral("/notes.txt");
    // This chat holds a recorded change of the file, which is what filesChangedFrom finds below.
    Conversation restoring = scope.chatOf(QStringLiteral("1"));
    restoring.messages = {ChatMessage(ChatRole::user, QStringLiteral("Change")),
                          restore_testing::replyWith({restore_testing::fileChange(file, QStringLiteral("old\n"), 0)})};
    // It has no messages of its own, so it gets in the way by running in the same project and not
    // through a recorded change.
    Conversation other = scope.chatOf(QStringLiteral("2"));
    other.title = QStringLiteral("Working on the notes");
    scope.seed({restoring, other});
    scope.server.enqueue(hangingAnswer(QStringLiteral("...")));
    ChatController &chats = scope.start();
    runTask(chats.loadMessages(restoring.id));
    runTask(chats.loadMessages(other.id));
    Window window;

    // blockedBy is left empty, because askFollowing fills it from the controller.
    RestoreFilesDialogFields fields;
    fields.files = chats.filesChangedFrom(restoring.id, 0);
    fields.folder = scope.project;
    // The call runs up to its wait for the user, so the dialog already exists when it is looked up
    // on the next line.
    QCoro::Task<bool> asking = RestoreFilesDialog::askFollowing(&window.widget, chats, restoring.id, fields);
    auto *dialog = window.widget.findChild<RestoreFilesDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());

    // Kept without waiting for it, as the reply has to be in progress while the button is watched.
    QCoro::Task<void> reply = chats.send(QStringLiteral("Go on"), SendOptions{{}, other.id, {}, {}});
    ASSERT_TRUE(waitUntil([&] { return !dialog->confirmButton()->isEnabled(); }, 30000))
        << "a chat started on the files";
    EXPECT_TRUE(dialog->blockedText().contains(QStringLiteral("Working on the notes")));
    chats.stop(other.id);
    // Lets the stopped reply come to its end before the button is expected to enable itself.
    runTask(std::move(reply));
    EXPECT_TRUE(waitUntil([&] { return dialog->confirmButton()->isEnabled(); }));
    EXPECT_TRUE(dialog->blockedText().isEmpty());
    // The click finishes the dialog, and only then can the pending question be run to its answer.
    dialog->confirmButton()->click();
    EXPECT_TRUE(runTask(std::move(asking)));
}
