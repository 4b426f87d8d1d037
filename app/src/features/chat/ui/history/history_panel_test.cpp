// The history panel on a real chat controller, clicked as a user would: the empty state, points
// newest first with their titles, files and rail, restoring and showing a point, a reply still being
// written, the "Restored" mark read off real files and refreshed after a restore made elsewhere, and
// a long chat whose off-screen rows read nothing.
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/restore_test_support.h"
#include "features/chat/ui/history/history_list.h"
#include "features/chat/ui/history/history_panel.h"
#include "features/chat/ui/transcript/changed_files_view.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/painted_element_view.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace pelto::restore_testing;
using namespace testing_support;

namespace {

// One call to onRestore or onShow, without its chat id; the defaulted comparison lets whole
// vectors be checked at once.
struct Opened {
    qsizetype index;
    qint64 round;
    bool operator==(const Opened &) const = default;
};

// A panel on a controller of its own, recording what its actions were called with. The scope is
// declared first so that it is destroyed last: the panel holds a reference to the controller
// started from it. The actions capture this object's address, so it must stay in place once open()
// has run.
struct Panel {
    ChatScope scope;
    ChatController *chats = nullptr;
    std::unique_ptr<HistoryPanel> panel;
    std::vector<Opened> restored;
    std::vector<Opened> shown;
    int closed = 0;

    // Selects no chat, so the panel begins on its empty page until a test calls select(). The
    // messages of every seeded chat are loaded before the panel is built.
    void open(const std::vector<Conversation> &seeded,
              HistoryPanel::Placement placement = HistoryPanel::Placement::inspector) {
        scope.seed(seeded);
        chats = &scope.start();
        for (const Conversation &chat : seeded)
            runTask(chats->loadMessages(chat.id));
        HistoryPanelActions actions;
        actions.onRestore = [this](const QString &, qsizetype index, qint64 round) {
            restored.push_back({index, round});
        };
        actions.onShow = [this](const QString &, qsizetype index, qint64 round) { shown.push_back({index, round}); };
        actions.onClose = [this] { ++closed; };
        actions.shortcutLabel = QStringLiteral("Alt+4");
        panel = std::make_unique<HistoryPanel>(*chats, actions, placement);
        // In the inspector placement there is no header, so the list can have the whole height of
        // 640; the test of a thousand points counts its rows from that number.
        panel->resize(380, 640);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    HistoryList &list() const { return *panel->list(); }
    // Sends the click to the viewport, since the list's rectangles are in viewport terms. A failed
    // assertion here leaves only this helper, so the test goes on after an empty rectangle and
    // reports its later expectations too.
    void click(QRect rect) {
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, rect.center());
        QTest::qWait(10);
    }
    // Waits for the rows on screen to have read the disk.
    void settle() {
        // Starts the reads directly instead of waiting for a paint. If no shown row is stale,
        // nothing starts, the two counts are already equal and the wait ends at once.
        list().checkShownRows();
        EXPECT_TRUE(waitUntil([this] { return list().checksAnswered() == list().checksStarted(); }));
        QTest::qWait(20);
    }
};

ChatMessage question(const QString &text) { return ChatMessage(ChatRole::user, text); }

}  // namespace

// Opened as a side panel because only that placement makes a close button. Both ways to the empty
// page are covered: no chat at all, and a chat in which no file was changed.
TEST(HistoryPanelTest, WithoutChangedFilesItSaysThereIsNothingToGoBackTo) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    Panel p;
    Conversation quiet = p.scope.chatOf(QStringLiteral("1"));
    quiet.messages = {question(QStringLiteral("Hi")), ChatMessage(ChatRole::model, QStringLiteral("Hello."))};
    p.open({quiet}, HistoryPanel::Placement::sidePanel);
    EXPECT_TRUE(p.panel->showsEmptyState()) << "no chat selected";
    p.chats->select(quiet.id);
    EXPECT_TRUE(p.panel->showsEmptyState()) << "a chat whose replies changed nothing";
    ASSERT_TRUE(p.panel->closeButton());
    EXPECT_EQ(p.panel->closeButton()->toolTip(), QStringLiteral("Close (Alt+4)"));
    p.panel->closeButton()->click();
    EXPECT_EQ(p.closed, 1);
}

TEST(HistoryPanelTest, PointsShowNewestFirstAndTellThePageWhichToRestoreOrShow) {
    Panel p;
    const QString project = p.scope.project;
    Conversation chat = p.scope.chatOf(QStringLiteral("1"));
    // Two changed rounds in the first reply give two points. Round 0 goes under the question
    // before it, as message 0 round 0; round 2 is a point of the reply itself, message 1 round 2.
    // With the second question, message 2 round 0, that makes three rows, the newest being row 0.
    chat.messages = {
        question(QStringLiteral("  Fix the build\nand the tests")),
        replyWith({fileChange(project + QStringLiteral("/src/a.cpp"), QStringLiteral("a"), 0),
                   fileChange(project + QStringLiteral("/src/b.cpp"), QStringLiteral("b"), 2),
                   fileChange(project + QStringLiteral("/new.txt"), std::nullopt, 2, 3, 0)}),
        question(QStringLiteral("Rename it")),
        replyWith({fileChange(project + QStringLiteral("/notes.txt"), QStringLiteral("one\n"), 0)}),
    };
    p.open({chat});
    p.chats->select(chat.id);
    ASSERT_FALSE(p.panel->showsEmptyState());
    HistoryList &list = p.list();
    ASSERT_EQ(list.pointCount(), 3);
    // Each row names only the files changed from its point up to the next one: the oldest lists
    // src/a.cpp but not the two files of round 2. A title takes the first line of the question,
    // trimmed.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Before “Rename it”"), QStringLiteral("notes.txt")},
        {QStringLiteral("Checkpoint"), QStringLiteral("2 files changed")},
        {QStringLiteral("Before “Fix the build”"), QStringLiteral("src/a.cpp")},
    };
    for (qsizetype row = 0; row < 3; ++row) {
        EXPECT_EQ(list.titleOf(row), rows[row].first);
        EXPECT_EQ(list.detailOf(row), rows[row].second);
    }
    // The rail joins the dots and stops at the oldest point's.
    EXPECT_EQ(list.railSpan(0), (std::pair<qreal, qreal>{0, HistoryList::kHead}));
    // Half of the 56 high head is 28, where the dot of the last row sits. Row 0 starts at 0 since
    // the "Now" row lies above it.
    EXPECT_EQ(list.railSpan(2), (std::pair<qreal, qreal>{0, HistoryList::kHead / 2.0}));

    // Row 1 is the checkpoint, so the action must receive the reply's index 1 and round 2, not the
    // row number.
    p.click(list.restoreRect(1));
    EXPECT_EQ(p.restored, (std::vector<Opened>{{1, 2}}));
    // Narrowing the row moves the centre of the click to about 120 of the panel's 380, beyond the
    // 56 wide rail, so that it lands on the plain part of the row and shows the point.
    p.click(list.rowRect(2).adjusted(60, 0, -200, 0));
    EXPECT_EQ(p.shown, (std::vector<Opened>{{0, 0}}));
    EXPECT_FALSE(list.filesShown(1));
    p.click(list.toggleRect(1));
    EXPECT_TRUE(list.filesShown(1));
    // The checkpoint has two files, so the open row is 56 + 2 * 24 + 8 = 112 high.
    EXPECT_EQ(list.rowRect(1).height(), HistoryList::kHead + 2 * HistoryList::kFileLine + 8);
    EXPECT_EQ(list.railSpan(2).second, HistoryList::kHead / 2.0) << "an open row's rail still stops at the dot";
}

TEST(HistoryPanelTest, AReplyBeingWrittenIsLeftOutAndNoPointCanBeRestoredMeanwhile) {
    Panel p;
    Conversation chat = p.scope.chatOf(QStringLiteral("1"));
    // Nothing in this test approves the write, so the chat has to accept edits for the tool call
    // to run.
    chat.acceptEdits = true;
    chat.messages = {question(QStringLiteral("Earlier")),
                     replyWith({fileChange(p.scope.project + QStringLiteral("/notes.txt"), QStringLiteral("x"), 0)})};
    // The first answer writes a file and the second hangs, which holds the reply open after it has
    // already changed the disk.
    p.scope.server.enqueue(anthropicToolUse(1, "writeFile", Json{{"path", "made.txt"}, {"content", "made\n"}}));
    p.scope.server.enqueue(hangingAnswer(QStringLiteral("...")));
    p.open({chat});
    p.chats->select(chat.id);
    ASSERT_EQ(p.list().pointCount(), 1);
    QCoro::Task<void> reply = p.chats->send(QStringLiteral("Make a file"), SendOptions{{}, chat.id, {}, {}});
    // The second request goes out once the tool call has been carried out, so from here the reply
    // is still unfinished but its file exists.
    ASSERT_TRUE(waitUntil([&] { return p.scope.server.requests().size() == 2; }, 30000));
    ASSERT_TRUE(p.scope.repository->exists("made.txt"));

    EXPECT_EQ(p.list().pointCount(), 1) << "the reply being written has no point yet";
    EXPECT_FALSE(p.list().canRestore());
    // click() insists on a rectangle that is not empty, so this also shows that the button keeps
    // its place while busy and merely does nothing.
    p.click(p.list().restoreRect(0));
    EXPECT_TRUE(p.restored.empty());

    // Stopping lets the held task finish. The chat is then no longer busy, so follow() stops
    // cutting off the last message and the written file brings the second point.
    p.chats->stop(chat.id);
    runTask(std::move(reply));
    EXPECT_EQ(p.list().pointCount(), 2);
    EXPECT_TRUE(p.list().canRestore());
}

TEST(HistoryPanelTest, RestoredMarksFollowEveryRestoreButNotEditsOnDiskAlone) {
    Panel p;
    const QString notes = p.scope.project + QStringLiteral("/notes.txt");
    // Differs from the "one\ntwo\n" held as the content before the change, so the first reading
    // must come out as not restored.
    p.scope.repository->write("notes.txt", "changed\n");
    Conversation chat = p.scope.chatOf(QStringLiteral("1"));
    chat.messages = {question(QStringLiteral("Change the notes")),
                     replyWith({fileChange(notes, QStringLiteral("one\ntwo\n"), 0)})};
    p.open({chat});
    p.chats->select(chat.id);
    // The reply's card in the transcript watches the same count.
    ChangedFilesViewInputs inputs{ChangedFile::inCalls(chat.messages[1].toolCalls),
                                  {{notes, QStringLiteral("one\ntwo\n")}},
                                  p.scope.project,
                                  [] {},
                                  &p.chats->filesRestored()};
    auto owned = std::make_unique<ChangedFilesView>(inputs);
    // The view takes over the card, so this plain pointer is good only while cardWidget lives.
    ChangedFilesView *card = owned.get();
    PaintedElementView cardWidget(std::move(owned));
    cardWidget.resize(600, cardWidget.heightForWidth(600));
    p.settle();
    const auto cardSettled = [card] { return card->checksAnswered() == card->checksStarted(); };
    ASSERT_TRUE(waitUntil(cardSettled));
    EXPECT_FALSE(p.list().isRestored(0));
    EXPECT_FALSE(card->restored());

    // Put back by hand: nothing asks the disk again, so the marks stay as they were.
    p.scope.repository->write("notes.txt", "one\ntwo\n");
    // Neither a repaint nor settle() reads again here: the row's earlier reading is not stale, so
    // its mark outlives the edit.
    p.list().viewport()->update();
    p.settle();
    EXPECT_FALSE(p.list().isRestored(0));
    EXPECT_FALSE(card->restored());

    // A restore anywhere, here of no file at all, makes both look again.
    p.scope.repository->write("notes.txt", "changed again\n");
    // The last argument names files to leave alone. With notes.txt in it the disk keeps "changed
    // again" and both marks stay off; the later call with an empty list puts the file back and
    // turns both on.
    runTask(p.chats->restoreFiles(chat.id, 0, {notes}));
    p.settle();
    ASSERT_TRUE(waitUntil(cardSettled));
    EXPECT_FALSE(card->restored());
    EXPECT_FALSE(p.list().isRestored(0));
    runTask(p.chats->restoreFiles(chat.id, 0, {}));
    p.settle();
    // settle() waits for the list alone, while the card reads the disk by itself, so both marks
    // are awaited together.
    EXPECT_TRUE(waitUntil([&] { return p.list().isRestored(0) && card->restored(); }));
    EXPECT_TRUE(p.list().restoreRect(0).isEmpty()) << "the mark takes the button's place";
}

TEST(HistoryPanelTest, AThousandPointsReadTheDiskOnlyForTheRowsOnScreen) {
    Panel p;
    Conversation chat = p.scope.chatOf(QStringLiteral("1"));
    // Each pair of question and reply makes one point, so 2000 messages give 1000 rows. The paths
    // repeat over seven files, f0.txt to f6.txt.
    for (int i = 0; i < 1000; ++i) {
        chat.messages.push_back(question(QStringLiteral("Step %1").arg(i)));
        chat.messages.push_back(replyWith(
            {fileChange(p.scope.project + QStringLiteral("/f%1.txt").arg(i % 7), QStringLiteral("v%1").arg(i), 0)}));
    }
    p.open({chat});
    p.chats->select(chat.id);
    p.settle();
    ASSERT_EQ(p.list().pointCount(), 1000);
    // 640 / 56 is 11 whole rows, and 2 more allow for rows cut off at the edges, giving 13. It is
    // an upper bound, as the "Now" row and the room above it take space too.
    const int onScreen = 640 / HistoryList::kHead + 2;
    EXPECT_LE(p.list().snapshotsMade(), onScreen);
    EXPECT_LE(p.list().checksStarted(), onScreen);
    // The title comes from the newest point, i = 999, whose question is message 1998.
    EXPECT_EQ(p.list().titleOf(0), QStringLiteral("Before “Step 999”"));
}
