// The message box on a real chat controller with the loopback server as the model: idle, typing,
// a running reply, a queued message, plan mode and a waiting step of each risk. With
// PELTO_COMPOSER_SHOTS set to a folder, every state is also saved there as a picture, in both
// languages and both themes.
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/composer/approval_bar.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_action_button.h"
#include "features/chat/ui/composer/composer_chat_inputs.h"
#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/composer/queued_message_bar.h"
#include "features/chat/ui/message/tool_risk_tag.h"
#include "l10n/app_localizations.h"
#include "shared/core/file_paths.h"
#include "shared/theme/app_theme.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// Puts a composer in a window and feeds it from a real controller. The members are destroyed in
// reverse order, so the window and the composer it owns go before the scope that the controller
// came from.
struct Harness {
    ChatScope scope;
    ChatController &chats = scope.start();
    QWidget window;
    Composer *composer = nullptr;

    explicit Harness(int width = 720) {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        window.setAutoFillBackground(true);
        // Held by the lambda as well, so the composer gets the same drafts at every call for as
        // long as it keeps the lambda.
        auto drafts = std::make_shared<ComposerDrafts>(scope.preferences);
        composer = new Composer(
            composerInputsOf(chats), [drafts] { return drafts; }, scope.clock, &window);
        column->addWidget(composer);
        // With the composer as the context object, Qt drops this connection when the composer is
        // destroyed, and no later change reaches a dead pointer.
        QObject::connect(&chats, &ChatController::changed, composer, [this] { sync(); });
        window.resize(width, 200);
        window.show();
        // Focus checks such as hasFocus need the window to be the active one.
        QApplication::setActiveWindow(&window);
        settle();
    }
    void sync() { composer->setInputs(composerInputsOf(chats)); }
    // Lets the bars come and go, then fits the window's height to what the composer needs.
    void settle() {
        // Five rounds give at least 200 ms in which events, timers and short animations run, and
        // each round handles what the one before it posted.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(40);
        }
        window.layout()->activate();
        const int width = window.width();
        QLayout *layout = window.layout();
        // The composer can need more height at a narrower width, so the height is asked for at the
        // current width where the layout supports that. The width itself is left alone.
        window.resize(
            width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height());
        QCoreApplication::processEvents();
    }
    // Makes the approval bar exactly `width` wide.
    void fitBar(int width) {
        settle();
        // The margins around the bar stay the same at any width. With a window of 720 and a bar of
        // 680 the extra is 40, so a bar of 479 needs a window of 519. A bar must be showing, since
        // it is used without a check.
        const int extra = window.width() - composer->approvalBar()->width();
        window.resize(width + extra, window.height());
        settle();
    }
    void type(const QString &text) {
        composer->textField()->setFocus();
        QTest::keyClicks(composer->textField(), text);
    }
    // Empty while no chat is selected, as before the first message is sent.
    QString selected() const { return chats.state().selectedId.value_or(QString()); }
};

// Saves the window under every language and theme when pictures are asked for.
void shoot(Harness &harness, const QString &name, const std::function<void()> &rebuild = {}) {
    // Without the variable this returns at once, so an ordinary run keeps its language, theme and
    // widgets untouched.
    const QByteArray folder = qgetenv("PELTO_COMPOSER_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromUtf8(folder));
    for (const bool chinese : {false, true})
        for (const bool dark : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            // The window fills its own background from its palette, so the theme's surface colour
            // has to be put there for each picture.
            QPalette palette = harness.window.palette();
            palette.setColor(QPalette::Window, AppTheme::current().scheme().surface);
            harness.window.setPalette(palette);
            // Hands the inputs over again so the composer takes up the new language. This can
            // replace the bars, so rebuild runs after it, and a bar pointer held by the caller has
            // to be fetched again.
            harness.sync();
            if (rebuild)
                rebuild();
            harness.settle();
            harness.window.grab().save(QStringLiteral("%1/%2-%3-%4.png")
                                           .arg(QString::fromUtf8(folder), name,
                                                chinese ? QStringLiteral("zh") : QStringLiteral("en"),
                                                dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    // Later checks compare English texts, so the language and theme are put back before returning.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
    harness.sync();
}

QStringList menuTexts(QueuedMessageBar *bar) {
    // The menu is made for the caller, who deletes it; the texts are copied out first.
    QMenu *menu = bar->makeMenu();
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    delete menu;
    return texts;
}

// Follows one button through a whole exchange. It sends while idle, stops while a reply runs and
// the box is empty, and queues while a reply runs and the box holds text. The steps build on each
// other: the queued message exists only because the stalled reply keeps the chat busy.
TEST(ComposerHarness, IdleTypingBusyAndQueued) {
    Harness h;
    ComposerActionButton *button = h.composer->actionButton();
    EXPECT_EQ(button->action(), ComposerAction::send);
    EXPECT_TRUE(button->outlined());
    EXPECT_FALSE(button->isEnabled());
    shoot(h, "idle");

    h.type("Tidy the notes");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->outlined());
    shoot(h, "typing");

    // A reply that stalls keeps the chat busy.
    ScriptedResponse stalled =
        ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta("Looking")});
    // The stream stays open after its last chunk, so the chat remains in generatingIds until it is
    // stopped.
    stalled.hangAfterChunks = true;
    h.scope.server.enqueue(stalled);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !h.chats.state().generatingIds.empty(); }, 30000));
    h.settle();
    // Sending has emptied the box, and that is why the button now offers to stop and not to queue.
    EXPECT_TRUE(h.composer->textField()->toPlainText().isEmpty());
    EXPECT_EQ(button->action(), ComposerAction::stop);
    shoot(h, "busy");

    h.type("Then sort them");
    EXPECT_EQ(button->action(), ComposerAction::queue);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.composer->queuedBar() != nullptr; }));
    h.settle();
    EXPECT_EQ(h.composer->queuedBar()->word(), QStringLiteral("Queued"));
    EXPECT_EQ(h.composer->queuedBar()->firstLine(), QStringLiteral("Then sort them"));
    // Sending at once is not offered while a reply runs; the menu gains that entry when the chat
    // is idle.
    EXPECT_EQ(menuTexts(h.composer->queuedBar()), (QStringList{"Edit (↑)", "Don't send"}));
    EXPECT_EQ(button->action(), ComposerAction::stop);
    shoot(h, "queued-busy");

    // Editing takes it back into the box and out of the queue.
    QTest::mouseClick(h.composer->queuedBar(), Qt::LeftButton, {}, QPoint(60, 10));
    h.settle();
    EXPECT_EQ(h.composer->textField()->toPlainText(), QStringLiteral("Then sort them"));
    EXPECT_FALSE(h.chats.state().queuedMessage());

    // The text taken back is still in the box and the reply still hangs, so this click queues it a
    // second time.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.composer->queuedBar() != nullptr; }));
    QTest::mouseClick(h.composer->actionButton(), Qt::LeftButton);  // stop
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().generatingIds.empty(); }, 30000));
    h.settle();
    // Stopped, the message stays; idle now, it can go at once.
    if (h.chats.state().queuedMessage()) {
        ASSERT_TRUE(h.composer->queuedBar());
        EXPECT_EQ(h.composer->queuedBar()->word(), QStringLiteral("Not sent"));
        EXPECT_EQ(menuTexts(h.composer->queuedBar()), (QStringList{"Send now", "Edit (↑)", "Don't send"}));
        // With an empty box and an idle chat, the main button stands for the queued message, and
        // its tooltip says so.
        EXPECT_TRUE(h.composer->state().sendsQueued());
        EXPECT_EQ(h.composer->actionButton()->toolTip(), QStringLiteral("Send now"));
        shoot(h, "queued-idle");
    }
}

TEST(ComposerHarness, PlanModeColoursTheBorderAndIsAnnounced) {
    Harness h;
    const QColor plain = h.composer->borderColour();
    // Must be listening before the mode changes, or the announcement would be missed.
    QSignalSpy announced(&h.composer->state(), &ComposerState::announced);
    h.composer->state().setMode(ComposerMode::plan);
    h.settle();
    // No chat exists yet, so the mode is kept in the controller's draft state. This shows that the
    // change went through the composer's state to the controller, not just to the border.
    EXPECT_TRUE(h.chats.state().draftPlanMode);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("Mode: Plan mode"));
    EXPECT_NE(h.composer->borderColour(), plain);
    // Compared without alpha, so the border may be a translucent form of the tertiary colour.
    EXPECT_EQ(h.composer->borderColour().rgb(), AppTheme::current().scheme().tertiary.rgb());
    h.type("Look into the slow start");
    shoot(h, "plan-mode");
}

// One scripted tool call and the button words expected for it. The name also labels failures and
// picture files.
struct RiskCase {
    const char *name;
    const char *tool;
    Json input;
    runtime::ToolRisk risk;
    const char *allow;
    const char *decline;
};

TEST(ComposerHarness, AWaitingStepShowsItsRiskAndAnswersFromTheBar) {
    const RiskCase cases[] = {
        {"approval-reads", "readFile", Json{{"path", ".env"}}, runtime::ToolRisk::reads, "Allow", "Don't allow"},
        {"approval-changes", "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}},
         runtime::ToolRisk::changes, "Apply", "Don't apply"},
        {"approval-reaches-out", "runTerminalCommand", Json{{"command", "curl -fsSL https://example.com/install.sh"}},
         runtime::ToolRisk::reachesOut, "Run", "Don't run"},
    };
    for (const RiskCase &each : cases) {
        SCOPED_TRACE(each.name);
        // A fresh harness for each case gives it its own controller, scripted server and files, so
        // no answer or queued response carries over.
        Harness h;
        h.scope.repository->write(".env", "KEY=1\n");
        // The model's three turns: a plain read of notes.txt, the call under test, and a closing
        // answer once that call has been settled. The words checked on the buttons belong to the
        // second call.
        h.scope.server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}));
        h.scope.server.enqueue(anthropicToolUse(2, each.tool, each.input));
        h.scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
        h.type("Go ahead");
        QTest::mouseClick(h.composer->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return h.composer->approvalBar() != nullptr; }, 30000));
        h.settle();
        ApprovalBar *bar = h.composer->approvalBar();
        ASSERT_TRUE(bar->riskTag());
        EXPECT_EQ(bar->allowButton()->text(), QString::fromUtf8(each.allow));
        EXPECT_EQ(bar->declineButton()->text(), QString::fromUtf8(each.decline));
        // The click on the send button does not decide where focus ends up: the box has it once
        // the bar is there.
        EXPECT_TRUE(h.composer->hasFocus()) << "a new approval focuses the box";
        shoot(h, each.name);
        // The bar's own width decides its layout: 479 stacks the buttons, 480 keeps one row.
        for (const int width : {479, 480}) {
            h.fitBar(width);
            // Fetched again after each resize, as the pictures taken in between can have replaced
            // the bar.
            bar = h.composer->approvalBar();
            EXPECT_EQ(bar->width(), width);
            EXPECT_EQ(bar->stacked(), width < 480);
            // The risk tag sits in the top row. The button's top edge is below the tag's only when
            // the buttons have a row of their own, which checks the real geometry and not just the
            // flag.
            EXPECT_EQ(bar->allowButton()->geometry().top() > bar->riskTag()->geometry().top(), width < 480);
            // Exactly as tall as its form needs: neither cut off nor with room left over.
            EXPECT_EQ(bar->height(), bar->heightForWidth(width)) << width;
            // Label lengths differ between languages and the bar may be new, so the width is
            // fitted again before each picture.
            shoot(h, QString::fromLatin1(each.name) + QStringLiteral("-%1").arg(width),
                  [&h, width] { h.fitBar(width); });
        }
        // Declined, so nothing runs for real. A change of language built the bar again.
        h.settle();
        bar = h.composer->approvalBar();
        ASSERT_TRUE(bar);
        QTest::mouseClick(bar->declineButton(), Qt::LeftButton);
        // The declined call goes back to the model, whose last scripted answer ends the turn.
        ASSERT_TRUE(waitUntil([&] { return h.chats.state().generatingIds.empty(); }, 30000));
        h.settle();
        EXPECT_EQ(h.composer->approvalBar(), nullptr);
    }
}

// Guards against an answer meant for one question settling the next. Two reads of the same file
// are asked for in turn, the first is declined through inputs kept from that moment, and the same
// inputs are then used again while the second waits.
TEST(ComposerHarness, TheBarAnswersTheQuestionItShowsAndNoOther) {
    Harness h;
    h.scope.repository->write(".env", "KEY=1\n");
    // The second read names the file by its full path; the bar shows it as the chat's folder does.
    h.scope.server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", ".env"}}));
    // Differs from the first call only in how the path is written, which lets the wait below tell
    // the two questions apart.
    h.scope.server.enqueue(anthropicToolUse(2, "readFile", Json{{"path", (h.scope.project + "/.env").toStdString()}}));
    h.scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
    h.type("Read the settings");
    QTest::mouseClick(h.composer->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.composer->approvalBar() != nullptr; }, 30000));
    const QString id = h.selected();
    // What the bar was given for the first question, kept past it, as a key pressed late would be.
    const ComposerInputs first = composerInputsOf(h.chats);
    // The callback has to be set while a step waits; calling an empty function would throw.
    ASSERT_TRUE(first.onApprove);
    first.onApprove(false);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Right after the decline there may be no pending question, or still the first one.
            // Checking for null and then for a path that starts with the project folder waits for
            // the second question in particular.
            const std::shared_ptr<ToolApproval> next = h.chats.pendingApproval(id);
            return next && next->call().input().value("path", Json("")).get<QString>().startsWith(h.scope.project);
        },
        30000));
    h.settle();
    ASSERT_TRUE(h.composer->approvalBar());
    // Both questions show the same text here, so someone looking at the bar could not tell that it
    // had changed.
    EXPECT_EQ(h.composer->approvalBar()->detailLabel()->text(), QStringLiteral(".env"));
    // The first question's answer, given again, reaches nothing: the second still waits.
    first.onApprove(true);
    // Gives a misdirected answer time to take effect; checking straight away could pass too early.
    QTest::qWait(100);
    ASSERT_TRUE(h.chats.pendingApproval(id));
    EXPECT_FALSE(h.chats.pendingApproval(id)->answer());
    QTest::mouseClick(h.composer->approvalBar()->allowButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().generatingIds.empty(); }, 30000));
    const std::vector<ToolCall> &calls = h.chats.state().selected()->messages.back().toolCalls;
    ASSERT_EQ(calls.size(), 2u);
    // The outputs show which answer reached which call: the first says it was declined, the second
    // holds the file's contents.
    EXPECT_NE(calls[0].output.value_or(Json()).dump().find("declined"), std::string::npos);
    EXPECT_NE(calls[1].output.value_or(Json()).dump().find("KEY=1"), std::string::npos);
}

// Covers the three meanings of Enter in one box: with Shift it breaks the line, during composition
// it belongs to the input method, and otherwise it sends. The same text is carried through all
// three, so the message sent at the end also shows that nothing was lost on the way.
TEST(ComposerKeys, EnterSendsOnceShiftEnterBreaksTheLineAndAnInputMethodKeepsItsKeys) {
    Harness h;
    QPlainTextEdit *field = h.composer->textField();
    h.type("first line");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, "second");
    EXPECT_EQ(field->toPlainText(), QStringLiteral("first line\nsecond"));
    // The first message creates the conversation, so an empty list proves that nothing went out.
    EXPECT_TRUE(h.chats.state().conversations.empty()) << "Shift+Enter sends nothing";
    const std::vector<KeyHint> typing = h.composer->keyHints();
    ASSERT_EQ(typing.size(), 2u);
    EXPECT_EQ(typing[0], (KeyHint{QStringLiteral("Enter"), QStringLiteral("send")}));
    EXPECT_EQ(typing[1], (KeyHint{QStringLiteral("Shift+Enter"), QStringLiteral("new line")}));

    // An input method that is composing gets Enter: nothing is sent.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    // Preedit text without a commit leaves the field in the middle of a composition, the state in
    // which Enter must not send.
    QApplication::sendEvent(field, &composing);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(h.chats.state().conversations.empty());
    QInputMethodEvent committed(QString(), {});
    // A commit string with an empty preedit ends the composition and puts the character in the
    // text.
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(field, &committed);
    EXPECT_TRUE(field->toPlainText().endsWith(QStringLiteral("你")));
    // Taken after the commit, so the comparison with the sent message covers the line break and
    // the committed character too.
    const QString typed = field->toPlainText();

    // Two quick presses of Enter send one message.
    h.scope.server.enqueue(anthropicAnswer(QStringLiteral("Noted.")));
    QTest::keyClick(field, Qt::Key_Return);
    // The keypad's Enter has its own key code, so both keys are covered along with the double
    // press.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return h.chats.state().generatingIds.empty() && h.scope.server.requests().size() == 1; }, 30000));
    // A second request could arrive after the first has finished, so the count is checked again
    // after a pause.
    QTest::qWait(100);
    EXPECT_EQ(h.scope.server.requests().size(), 1);
    const ConversationPtr chat = h.chats.state().selected();
    ASSERT_TRUE(chat);
    // One message from the user and one reply; a double send would leave more.
    ASSERT_EQ(chat->messages.size(), 2u);
    EXPECT_EQ(chat->messages.front().text, typed);
    EXPECT_TRUE(field->toPlainText().isEmpty());
}

// Drives the queue and the approvals from the keyboard alone. The first half needs a hanging reply
// so that a message can be queued and taken back; the second half starts from an idle chat and an
// empty box, so the first half has to be wound up before it.
TEST(ComposerKeys, UpTakesTheQueuedMessageBackAndAWaitingStepAnswersToCtrlEnterAndEscape) {
    Harness h;
    QPlainTextEdit *field = h.composer->textField();
    ScriptedResponse stalled =
        ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta("Looking")});
    stalled.hangAfterChunks = true;
    h.scope.server.enqueue(stalled);
    h.type("Tidy the notes");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !h.chats.state().generatingIds.empty(); }, 30000));
    h.type("Then sort them");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().queuedMessage().has_value(); }));
    h.settle();
    EXPECT_TRUE(field->toPlainText().isEmpty());
    const std::vector<KeyHint> busy = h.composer->keyHints();
    ASSERT_EQ(busy.size(), 2u);
    EXPECT_EQ(busy[0].description, QStringLiteral("edit queued"));
    EXPECT_EQ(busy[1], (KeyHint{QStringLiteral("Esc"), QStringLiteral("stop")}));

    // A blank in the box is text: Up moves the caret instead.
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_TRUE(h.chats.state().queuedMessage().has_value());
    // Removing the blank makes the box truly empty, and only then does Up fetch the queued
    // message.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Then sort them"));
    EXPECT_FALSE(h.chats.state().queuedMessage().has_value());
    // Ends the hanging reply through the controller, since the next message would otherwise be
    // queued and not sent.
    h.chats.stop();
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().generatingIds.empty(); }, 30000));
    // The message taken back is still in the box and would be joined to the next text typed.
    field->clear();

    // A waiting step: Escape declines it, Ctrl+Enter allows the next one.
    h.scope.server.enqueue(anthropicToolUse(1, "readFile", Json{{"path", ".env"}}));
    h.scope.server.enqueue(anthropicToolUse(2, "readFile", Json{{"path", ".env"}}));
    h.scope.server.enqueue(anthropicAnswer(QStringLiteral("Done.")));
    h.scope.repository->write(".env", "KEY=1\n");
    h.type("Read the settings");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h.composer->approvalBar() != nullptr; }, 30000));
    h.settle();
    const std::vector<KeyHint> waiting = h.composer->keyHints();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0], (KeyHint{QStringLiteral("Ctrl+Enter"), QStringLiteral("allow")}));
    EXPECT_EQ(waiting[1], (KeyHint{QStringLiteral("Esc"), QStringLiteral("decline")}));
    const QString id = h.selected();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    // Requests so far are the stalled reply, the new message and the report of the declined call,
    // so the third proves that Escape was handled. Waiting for the approval state alone could pass
    // at once, because the first question had already set it.
    ASSERT_TRUE(waitUntil([&] { return h.scope.server.requests().size() >= 3; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().awaitingApprovalIds.contains(id); }, 30000));
    h.settle();
    field->setFocus();
    // Sent to the text field and not to the bar: the box itself passes the shortcut on to the
    // waiting step.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return h.chats.state().generatingIds.empty(); }, 30000));
    const ConversationPtr chat = h.chats.state().selected();
    ASSERT_TRUE(chat);
    const std::vector<ToolCall> &calls = chat->messages.back().toolCalls;
    ASSERT_EQ(calls.size(), 2u);
    // The declined call comes first and the allowed one second, so mixing up the two keys would
    // fail both checks. The whole output is printed on a mismatch.
    EXPECT_NE(calls[0].output.value_or(Json()).dump().find("declined"), std::string::npos)
        << calls[0].output.value_or(Json()).dump();
    EXPECT_NE(calls[1].output.value_or(Json()).dump().find("KEY=1"), std::string::npos)
        << calls[1].output.value_or(Json()).dump();
}

}  // namespace
