// The transcript's replies show their tool calls as cards: the call the chat waits on asks its
// question on its card, and an answer there reaches the chat's question. A wheel over a card's box
// scrolls the box until it is at its end, then the chat; a diff's lines are selected and copied as
// in any text.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/tool/tool_approval_block.h"
#include "features/chat/ui/tool/tool_call_details.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/git/diff_view.h"
#include "l10n/app_localizations.h"
#include "shared/core/file_paths.h"
#include "shared/theme/app_theme.h"
#include "testing/wait.h"

using namespace pelto;

namespace {

// Where a part of a column stands in it, or none.
std::optional<QPoint> placeIn(const ElementColumn &column, const PaintedElement *part) {
    for (std::size_t i = 0; i < column.count(); ++i)
        if (column.at(i) == part)
            return QPoint(column.indentOf(i), column.topOf(i));
    return std::nullopt;
}

// A transcript showing `chat`; while `waiting`, the chat waits on its last reply's last call.
struct WaitingChat {
    Conversation chat;
    std::shared_ptr<ToolApproval> approval;
    TranscriptActions actions;
    std::unique_ptr<Transcript> transcript;

    explicit WaitingChat(Conversation shown, bool waiting = true) : chat(std::move(shown)) {
        if (waiting)
            approval = std::make_shared<ToolApproval>(chat.messages.back().toolCalls.back());
        actions.pendingApproval = [this](const QString &) { return approval; };
        transcript = std::make_unique<Transcript>(nullptr, actions);
        transcript->resize(900, 700);
        transcript->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(transcript.get()));
        ChatState state;
        state.conversations.push_back(std::make_shared<const Conversation>(chat));
        state.selectedId = chat.id;
        if (waiting) {
            state.generatingIds = state.generatingIds.with(chat.id);
            state.awaitingApprovalIds = state.awaitingApprovalIds.with(chat.id);
        }
        transcript->setChatState(state);
        list().layOutNow();
    }
    TranscriptList &list() const { return *transcript->list(); }
    // The last reply's card of a lone call.
    ToolCallView &card() const {
        return *transcript->messageRow(qsizetype(chat.messages.size()) - 1)->modelMessage()->cards().front();
    }
    // The top-left corner in the list of a box of the card.
    QPoint boxAt(const ToolCallDetails *box) const {
        const qsizetype row = qsizetype(chat.messages.size()) - 1;
        const MessageRow &message = *transcript->messageRow(row);
        const ModelMessage &model = *message.modelMessage();
        const QPoint inRow = *placeIn(message.column(), &model) + *placeIn(model.column(), &card()) + QPoint(1, 9) +
                             *placeIn(card().column(), box);
        return list().rowRect(row).topLeft() + inRow;
    }
    QPoint diffBoxAt() const { return boxAt(card().diffBox()); }
    // A point on the diff's `line`th line, `x` pixels into its text, in the list.
    QPoint onLine(int line, int x) const {
        const auto &view = static_cast<const DiffView &>(card().diffBox()->child());
        return diffBoxAt() + QPoint(12, 4 - int(card().diffBox()->scroller().offset())) +
               QPoint(view.textStart() + x, view.lineTop(line) + view.rowHeight() / 2);
    }
    void turnWheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = {}) const {
        QWheelEvent event(at, list().mapToGlobal(at), {}, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&list(), &event);
        list().layOutNow();
    }
};

// A chat that waits on an edit with a long diff, under a history that scrolls.
Conversation editAfterHistory(const QString &diff) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/work/app");
    for (int i = 0; i < 12; ++i)
        chat.messages.push_back(
            ChatMessage(i % 2 ? ChatRole::model : ChatRole::user, QStringLiteral("Message %1.").arg(i)));
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Tidy the notes.")));
    ChatMessage reply(ChatRole::model, QStringLiteral("Here is the change."));
    reply.toolCalls = {testing_calls::callOf("editFile", {{"path", "/work/app/notes.txt"}}, std::nullopt, diff)};
    chat.messages.push_back(reply);
    return chat;
}

TEST(TranscriptToolCards, AWheelScrollsTheDiffBoxUntilItsEndThenTheChat) {
    QString diff = QStringLiteral("--- a/notes.txt\n+++ b/notes.txt\n@@ -0,0 +1,120 @@\n");
    for (int i = 1; i <= 120; ++i)
        diff += QStringLiteral("+note %1 %2\n").arg(i).arg(i == 2 ? QString(200, u'~') : QString());
    WaitingChat shown(editAfterHistory(diff));
    const ToolCallDetails *box = shown.card().diffBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->scroller().viewport(), ToolCallDetails::kMostDiffHeight);
    const QPoint over = shown.diffBoxAt() + QPoint(300, 150);
    ASSERT_TRUE(shown.list().rect().contains(over));
    const qreal chatAt = shown.list().offset();

    // Down twice and up twice: the box moves, the chat stays.
    shown.turnWheel(over, {0, -120});
    shown.turnWheel(over, {0, -120});
    EXPECT_EQ(box->scroller().offset(), 120);
    shown.turnWheel(over, {0, 120});
    shown.turnWheel(over, {0, 120});
    EXPECT_EQ(box->scroller().offset(), 0);
    EXPECT_EQ(shown.list().offset(), chatAt);
    // At the box's top the next turn up scrolls the chat.
    // (Rows above measured on the way change the offset's number: the card moving down shows it.)
    const int boxTop = shown.diffBoxAt().y();
    shown.turnWheel(over, {0, 120});
    EXPECT_GT(shown.diffBoxAt().y(), boxTop);
    EXPECT_EQ(box->scroller().offset(), 0);

    // Sideways, the long line scrolls in the diff's own column; the box does not move.
    QTest::qWait(300);  // the chat's turn is over
    const auto &view = static_cast<const DiffView &>(box->child());
    shown.turnWheel(shown.diffBoxAt() + QPoint(300, 150), {0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(view.scroller(DiffView::Side::old).offset(), 60);
    EXPECT_EQ(box->scroller().offset(), 0);

    // The diff's sideways thumb shows at the box's bottom, not under it where the diff ends, and
    // drags the lines from there.
    const QPointF inBox =
        QPointF(12, 4) + view.scroller(DiffView::Side::old).thumb(view.scrollTrack(DiffView::Side::old)).center();
    EXPECT_LT(inBox.y(), ToolCallDetails::kMostDiffHeight);
    EXPECT_GT(inBox.y(), ToolCallDetails::kMostDiffHeight - 16);
    const QPoint thumb = shown.diffBoxAt() + inBox.toPoint();
    TranscriptList &list = shown.list();
    QTest::mousePress(&list, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(&list, thumb + QPoint(40, 0));
    QTest::mouseMove(&list, thumb + QPoint(80, 0));
    QTest::mouseRelease(&list, Qt::LeftButton, {}, thumb + QPoint(80, 0));
    EXPECT_GT(view.scroller(DiffView::Side::old).offset(), 60);
    EXPECT_EQ(box->scroller().offset(), 0);
}

TEST(TranscriptToolCards, DraggedDiffLinesCopyWithCtrlC) {
    const QString diff =
        QStringLiteral("--- a/notes.txt\n+++ b/notes.txt\n@@ -1,3 +1,3 @@\n first\n-second\n+2nd\n third\n");
    WaitingChat shown(editAfterHistory(diff));
    TranscriptList &list = shown.list();
    // From the start of the context line to past the end of the added line, as a user drags.
    const QPoint from = shown.onLine(1, 0);
    const QPoint to = shown.onLine(3, 200);
    QTest::mousePress(&list, Qt::LeftButton, {}, from);
    QTest::mouseMove(&list, (from + to) / 2);
    QTest::mouseMove(&list, to);
    QTest::mouseRelease(&list, Qt::LeftButton, {}, to);
    QApplication::clipboard()->clear();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" first\n-second\n+2nd"));
}

TEST(TranscriptToolCards, ACommandOfAChatWithoutAFolderRunsInTheHomeFolder) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("List the files.")));
    ChatMessage reply(ChatRole::model, QString());
    reply.toolCalls = {testing_calls::callOf("runTerminalCommand", {{"command", "ls"}})};
    chat.messages.push_back(reply);
    // Neither the chat nor the page has a folder.
    WaitingChat shown(chat);
    const ToolCallView *card = shown.transcript->messageRow(1)->modelMessage()->cards().front();
    ASSERT_NE(card->approval(), nullptr);
    EXPECT_EQ(card->approval()->question(), AppLocalizations::current().toolAskRunIn(homeDirectory()));
}

TEST(TranscriptToolCards, TheWaitingCallAsksOnItsCardAndTheAnswerReachesTheChat) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/work/app");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Fix the typo.")));
    ChatMessage reply(ChatRole::model, QStringLiteral("Reading first."));
    ToolCall read = testing_calls::callOf("readFile", {{"path", "/work/app/a.txt"}}, Json{{"content", "teh"}});
    ToolCall edit = testing_calls::callOf("editFile", {{"path", "/work/app/a.txt"}}, std::nullopt,
                                          QStringLiteral("@@ -1 +1 @@\n-teh\n+the\n"));
    edit.round = 1;
    reply.toolCalls = {read, edit};
    chat.messages.push_back(reply);

    WaitingChat shown(chat);

    MessageRow *row = shown.transcript->messageRow(1);
    ASSERT_NE(row, nullptr);
    // Nothing is written between the two calls: one run, open while its edit waits.
    ASSERT_TRUE(row->modelMessage());
    ASSERT_EQ(row->modelMessage()->groups().size(), 1u);
    const ToolCallGroup &group = *row->modelMessage()->groups().front();
    EXPECT_EQ(group.summary(), "Read 1 file, edited 1 file");
    const std::vector<const ToolCallView *> cards = group.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->header()->inputs().title, "a.txt");  // relative to the chat's folder
    EXPECT_EQ(cards[0]->approval(), nullptr);
    const ToolApprovalBlock *block = cards[1]->approval();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->question(), "Make this change to a.txt?");
    block->buttons().back().action();
    EXPECT_TRUE(testing_support::waitUntil([&] { return shown.approval->answer().has_value(); }));
    EXPECT_EQ(shown.approval->answer(), true);
}

// Pictures of a capped box of output scrolled inside and of a diff's long line scrolled sideways, in
// both languages and themes; only when PELTO_TOOL_CARD_SHOTS names a folder (under Xvfb).
TEST(TranscriptToolCards, Pictures) {
    const QString folder = qEnvironmentVariable("PELTO_TOOL_CARD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELTO_TOOL_CARD_SHOTS names no folder";
    QDir().mkpath(folder);
    auto settle = [](const WaitingChat &shown) {
        for (int i = 0; i < 4; ++i) {
            shown.list().layOutNow();
            QTest::qWait(60);
        }
    };
    for (const bool chinese : {false, true})
        for (const bool dark : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            const QString name = QStringLiteral("%1-%2").arg(chinese ? "zh" : "en", dark ? "dark" : "light");
            {
                QStringList lines;
                for (int i = 1; i <= 100; ++i)
                    lines << QStringLiteral("[%1/100] Building CXX object src/module_%1.cpp.o").arg(i);
                Conversation chat;
                chat.id = QStringLiteral("1");
                chat.workingDirectory = QStringLiteral("/work/app");
                chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Build it.")));
                ChatMessage reply(ChatRole::model, QStringLiteral("Building."));
                reply.toolCalls = {testing_calls::callOf("runTerminalCommand", {{"command", "cmake --build build"}},
                                                         Json{{"stdout", lines.join(u'\n').toStdString()}})};
                chat.messages.push_back(reply);
                WaitingChat shown(chat, false);
                shown.card().toggle();
                settle(shown);
                ASSERT_NE(shown.card().outputBox(), nullptr);
                const QPoint over = shown.boxAt(shown.card().outputBox()) + QPoint(300, 150);
                for (int notch = 0; notch < 3; ++notch)
                    shown.turnWheel(over, {0, -120});
                settle(shown);
                shown.transcript->grab().save(folder + "/output-capped-" + name + ".png");
            }
            {
                QString diff =
                    QStringLiteral("--- a/notes.txt\n+++ b/notes.txt\n@@ -1,3 +1,40 @@\n context\n-old line\n");
                diff += QStringLiteral("+") +
                        (chinese ? QStringLiteral("這一行很長，") : QStringLiteral("a very long line, ")).repeated(12) +
                        u'\n';
                for (int i = 1; i <= 38; ++i)
                    diff += QStringLiteral("+note %1\n").arg(i);
                diff += QStringLiteral(" context\n");
                WaitingChat shown(editAfterHistory(diff));
                settle(shown);
                shown.turnWheel(shown.onLine(2, 40), {0, -120}, Qt::ShiftModifier);
                shown.turnWheel(shown.onLine(2, 40), {0, -120}, Qt::ShiftModifier);
                settle(shown);
                shown.transcript->grab().save(folder + "/diff-long-line-" + name + ".png");
                // At its end the line's last character shows whole.
                for (int notch = 0; notch < 40; ++notch)
                    shown.turnWheel(shown.onLine(2, 40), {0, -120}, Qt::ShiftModifier);
                settle(shown);
                shown.transcript->grab().save(folder + "/diff-long-line-end-" + name + ".png");
                // Side by side, the new side scrolled and the old one where it was.
                shown.transcript->setDiffLayout(DiffLayout::split);
                settle(shown);
                const auto &view = static_cast<const DiffView &>(shown.card().diffBox()->child());
                const QPoint fresh =
                    shown.diffBoxAt() + QPoint(12 + view.columnRect(DiffView::Side::fresh).center().x(),
                                               4 + view.lineTop(2) + view.rowHeight() / 2);
                shown.turnWheel(fresh, {0, -120}, Qt::ShiftModifier);
                settle(shown);
                shown.transcript->grab().save(folder + "/diff-split-" + name + ".png");
            }
        }
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
}

}  // namespace
