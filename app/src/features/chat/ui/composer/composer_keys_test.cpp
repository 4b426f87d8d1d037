// Every key of the message box as a user presses it: sending with keys typed ahead, the suggestion
// list, an input method's pre-edit, a waiting step, the stash, the queued message, the history and
// its search, and list continuation.
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

#include "features/chat/ui/composer/composer_input_test_support.h"
#include "features/chat/ui/composer/composer_keys.h"
#include "features/chat/ui/composer/history_search_dialog.h"
#include "features/chat/ui/composer/suggestion_list.h"

using namespace pelto;
using namespace pelto::composer_testing;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The tests count on this order: "/compact" is entry 0, "/fix" 1 and "/review" 2.
std::vector<Skill> someCommands() {
    std::vector<Skill> commands;
    for (const char *name : {"compact", "fix", "review"})
        commands.push_back(Skill{QString::fromUtf8(name)});
    return commands;
}

// Carries the auto-repeat flag, which QTest::keyClick() has no parameter for. sendEvent() delivers
// before it returns, so a copy on the stack is enough.
void send(QWidget *field, const QKeyEvent &event) {
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat());
    QApplication::sendEvent(field, &copy);
}

// Sets a pre-edit without committing it: the document's text stays as it was, while the block's
// layout holds the pre-edit that ComposerKeys::composing() looks for.
void composeInField(QWidget *field, const QString &preedit) {
    QInputMethodEvent composing(preedit, {});
    QApplication::sendEvent(field, &composing);
}

// Covers both ends of the wait behind Enter: the awaited letters arrive, or they never do and the
// time runs out.
TEST(ComposerKeys, KeysTypedBeforeEnterButArrivingAfterItAreSent) {
    InputBox box;
    box.type(QStringLiteral("Hello "));
    // Three letters were pressed, as the box saw, but reach the text only after Enter.
    for (const char *letter : {"a", "b", "c"})
        box.state().typedAhead().keyDown(
            QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromUtf8(letter)));
    // Clicked directly, since box.press() would settle for at least 80 ms of the 300 ms that the
    // wait may last.
    QTest::keyClick(box.field(), Qt::Key_Return);
    // Well inside the 300 ms, so an empty list here means the send is waiting.
    QTest::qWait(30);
    EXPECT_TRUE(box.sent.isEmpty()) << "Enter waits for the keys typed before it";
    // One commit of three characters settles the three keys announced above.
    QInputMethodEvent arrived;
    arrived.setCommitString(QStringLiteral("abc"));
    QApplication::sendEvent(box.field(), &arrived);
    ASSERT_TRUE(waitUntil([&] { return !box.sent.isEmpty(); }, 1000));
    EXPECT_EQ(box.sent, QStringList{"Hello abc"});

    // Keys that never arrive hold the send for 300 ms at most; it then takes the text of the moment.
    box.type(QStringLiteral("late"));
    // Only the tracker hears of this key and the text never gets its "x", so what is sent is
    // "late".
    box.state().typedAhead().keyDown(QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    QElapsedTimer waited;
    waited.start();
    QTest::keyClick(box.field(), Qt::Key_Return);
    // A second Enter during the wait is taken but sends nothing more.
    QTest::keyClick(box.field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return box.sent.size() == 2; }, 2000));
    // The clock started before Enter; a bound under 300 ms leaves slack for the timer.
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_EQ(box.sent.back(), QStringLiteral("late"));
    // Longer than the longest wait, so a send begun by the second Enter would have shown up by
    // now.
    QTest::qWait(400);
    EXPECT_EQ(box.sent.size(), 2);
}

// Goes through the list's keys on one box: moving and wrapping, picking with Tab and Shift+Tab,
// hiding with Escape, and how long a hidden list stays hidden.
TEST(ComposerKeys, TheSuggestionListTakesTheArrowsTheEnterAndTabKeysAndEscape) {
    InputBox box([](ComposerInputs &inputs) { inputs.commands = someCommands(); });
    box.type(QStringLiteral("/"));
    EXPECT_EQ(box.titles(), (QStringList{"/compact", "/fix", "/review"}));
    ASSERT_TRUE(box.composer->suggestionList());
    EXPECT_TRUE(box.composer->suggestionList()->isVisible());
    EXPECT_EQ(box.composer->suggestionList()->title(), QStringLiteral("Commands"));
    EXPECT_EQ(box.state().highlighted(), 0);
    box.press(Qt::Key_Down);
    EXPECT_EQ(box.state().highlighted(), 1);
    // From 1 the first Up goes to 0 and the second to ((0 - 1) % 3 + 3) % 3 = 2. Without the added
    // 3 the remainder would be -1.
    box.press(Qt::Key_Up);
    box.press(Qt::Key_Up);
    EXPECT_EQ(box.state().highlighted(), 2) << "Up from the first wraps to the last";
    box.press(Qt::Key_Down);
    EXPECT_EQ(box.state().highlighted(), 0) << "and Down from the last to the first";
    box.press(Qt::Key_Tab);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("/compact "));
    EXPECT_TRUE(box.titles().isEmpty()) << "an argument after the command hides the list";
    EXPECT_FALSE(box.composer->suggestionList()->isVisible());
    EXPECT_TRUE(box.field()->hasFocus());

    box.field()->clear();
    box.type(QStringLiteral("/r"));
    // Shift rules out a pick for Enter alone; Backtab is taken with it.
    box.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("/review ")) << "Shift+Tab picks like Tab";
    EXPECT_TRUE(box.sent.isEmpty());

    // Escape hides the list until the text changes; going back to that text hides it again.
    box.field()->clear();
    box.type(QStringLiteral("/"));
    // Moves the highlight off the first entry, so that the check after "f" can tell a fresh start
    // from a kept index: 1 would lie outside that list of one.
    box.press(Qt::Key_Down);
    box.press(Qt::Key_Escape);
    EXPECT_TRUE(box.titles().isEmpty());
    box.type(QStringLiteral("f"));
    EXPECT_EQ(box.titles(), (QStringList{"/fix"}));
    EXPECT_EQ(box.state().highlighted(), 0);
    // Leaves "/" again, the very text that Escape dismissed.
    box.press(Qt::Key_Backspace);
    EXPECT_TRUE(box.titles().isEmpty());
    box.field()->clear();
    box.type(QStringLiteral("/"));
    EXPECT_TRUE(box.titles().isEmpty()) << "the same text, much later, in the same chat";
    // The new chat starts with an empty box: the "/" typed next stands alone, as the text "/\n"
    // further down confirms.
    box.setInputs([](ComposerInputs &inputs) { inputs.chatId = QStringLiteral("other"); });
    box.type(QStringLiteral("/"));
    EXPECT_EQ(box.titles().size(), 3) << "another chat forgets the dismissed text";

    // Enter picks, and Shift+Enter is no pick: it breaks the line.
    box.press(Qt::Key_Return, Qt::ShiftModifier);
    // The key passed the pick, which wants Enter without Shift, and found no Markdown list to
    // continue, so the field itself broke the line.
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("/\n"));
    EXPECT_TRUE(box.sent.isEmpty());
}

// The same two keys mean different things depending on whether the list shows, because its rules
// are tried before those of the waiting step.
TEST(ComposerKeys, EscapeAndCtrlEnterWithSuggestionsAndAStepWaiting) {
    InputBox box;
    // Set once the box exists, as the callback records into the box itself.
    box.setInputs([&box](ComposerInputs &inputs) {
        inputs.commands = someCommands();
        inputs.onApprove = [&box](bool allow) { box.approvals.push_back(allow); };
    });
    box.type(QStringLiteral("/"));
    ASSERT_FALSE(box.titles().isEmpty());
    // The first Escape hides the suggestions; only the second declines.
    box.press(Qt::Key_Escape);
    EXPECT_TRUE(box.titles().isEmpty());
    EXPECT_TRUE(box.approvals.empty());
    box.press(Qt::Key_Escape);
    EXPECT_EQ(box.approvals, std::vector<bool>{false});

    // Ctrl+Enter with suggestions picks; without them it allows the step.
    box.type(QStringLiteral("f"));
    ASSERT_EQ(box.titles(), QStringList{"/fix"});
    box.press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("/fix "));
    EXPECT_EQ(box.approvals, std::vector<bool>{false});
    // The blank after "/fix" has hidden the list, so the same key now reaches the waiting step.
    // That rule returns before the one that sends, which is why nothing is sent.
    box.press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(box.approvals, (std::vector<bool>{false, true}));
    EXPECT_TRUE(box.sent.isEmpty());

    // Without a waiting step Ctrl+Enter sends like Enter; Ctrl+Alt+Enter is never the box's.
    box.setInputs([](ComposerInputs &inputs) { inputs.onApprove = nullptr; });
    box.field()->setPlainText(QStringLiteral("go on"));
    box.press(Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    QTest::qWait(50);
    EXPECT_TRUE(box.sent.isEmpty());
    box.press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !box.sent.isEmpty(); }, 1000));
    // Trimmed, because the declined Ctrl+Alt+Enter went on to the field, and a line break it might
    // leave there is not what is tested.
    EXPECT_EQ(box.sent.back().trimmed(), QStringLiteral("go on"));
}

// While a pre-edit stands, handle() returns false before any rule is tried, so the highlight, the
// list and the text to send must all stay as they are.
TEST(ComposerKeys, AnInputMethodsPreeditKeepsEnterTheArrowsAndEscapeFromTheBox) {
    InputBox box([](ComposerInputs &inputs) { inputs.commands = someCommands(); });
    box.type(QStringLiteral("/"));
    ASSERT_EQ(box.titles().size(), 3);
    composeInField(box.field(), QStringLiteral("ni"));
    box.press(Qt::Key_Down);
    EXPECT_EQ(box.state().highlighted(), 0) << "Down went to the input method";
    box.press(Qt::Key_Escape);
    EXPECT_EQ(box.titles().size(), 3) << "Escape went to the input method";
    box.press(Qt::Key_Return);
    QTest::qWait(50);
    // Looks for the picked command instead of comparing the whole text, since Enter went on to the
    // field and may have changed it.
    EXPECT_FALSE(box.field()->toPlainText().contains(QLatin1String("compact"))) << "nothing was picked";
    EXPECT_TRUE(box.sent.isEmpty());
}

TEST(ComposerKeys, AHeldCtrlSStashesOnceAndTheHintsCountTheStash) {
    InputBox box([](ComposerInputs &inputs) {
        inputs.commands = someCommands();
        inputs.shortcutsKeyLabel = QStringLiteral("Ctrl+/");
    });
    // The stash is read from its file first, so the key press meets a loaded list.
    runTask(box.stash->loaded());
    QTest::keyClicks(box.field(), QStringLiteral("half a thought"));
    // "\x13" is the control character that Ctrl+S carries as its text.
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"), true);
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    send(box.field(), down);
    // Taken as presses of their own, the four would stash, bring back, stash and bring back, and
    // the text would end up in the box again.
    for (int i = 0; i < 3; ++i)
        send(box.field(), repeat);
    send(box.field(), up);
    // The prompts can be absent as well as empty, so they are tested before their size is read.
    ASSERT_TRUE(waitUntil([&] { return box.stash->prompts() && box.stash->prompts()->size() == 1; }));
    EXPECT_TRUE(box.field()->toPlainText().isEmpty());
    // Added past the box, to bring the count in the hint to two.
    runTask(box.stash->add(QStringLiteral("another"), {}, std::nullopt));

    const std::vector<KeyHint> hints = box.composer->keyHints();
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0], (KeyHint{QStringLiteral("/"), QStringLiteral("commands")}));
    EXPECT_EQ(hints[1], (KeyHint{QStringLiteral("Ctrl+S"), QStringLiteral("2 stashed prompts")}));
    EXPECT_EQ(hints[2], (KeyHint{QStringLiteral("Ctrl+/"), QStringLiteral("all keys")}));
}

// Both rules for Up could apply here: a message was sent, so there is a history, and another one
// is queued. The queued one must win.
TEST(ComposerKeys, UpInAnEmptyBoxTakesTheQueuedMessageBeforeTheHistory) {
    std::optional<QueuedMessage> queued = QueuedMessage{{}, QStringLiteral("queued text")};
    InputBox box([&queued](ComposerInputs &inputs) {
        inputs.queuedMessage = queued;
        // The exchange hands the message over and leaves none behind, so an empty queued at the
        // end proves that it was taken.
        inputs.onTakeQueued = [&queued] { return std::exchange(queued, std::nullopt); };
    });
    box.type(QStringLiteral("sent before"));
    box.press(Qt::Key_Return);
    // Up takes the queued message only in an empty box, so the test waits until the send has
    // cleared the text.
    ASSERT_TRUE(waitUntil([&] { return box.sent.size() == 1 && box.field()->toPlainText().isEmpty(); }, 1000));
    box.press(Qt::Key_Up);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("queued text"));
    EXPECT_FALSE(queued.has_value());
}

// The three messages are sent oldest first; the walk and the search both list them newest first.
TEST(ComposerKeys, TheArrowsWalkTheHistoryAndCtrlRSearchesIt) {
    InputBox box;
    // With nothing sent, Ctrl+R is not the box's.
    box.press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(box.window.findChild<HistorySearchDialog *>(), nullptr);
    for (const char *text : {"first message", "fix the login page", "second\nline"}) {
        // Set rather than typed, since the third message holds a line break.
        box.field()->setPlainText(QString::fromUtf8(text));
        box.press(Qt::Key_Return);
        // Waiting for the empty box keeps a send that is still finishing from clearing the next
        // message.
        ASSERT_TRUE(waitUntil([&] { return box.field()->toPlainText().isEmpty(); }, 1000));
    }
    box.press(Qt::Key_Up);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("second\nline"));
    box.press(Qt::Key_Up);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("fix the login page"));
    // The first Down returns to the newest message, the second steps past it.
    box.press(Qt::Key_Down);
    box.press(Qt::Key_Down);
    EXPECT_TRUE(box.field()->toPlainText().isEmpty()) << "Down from the newest empties the box";
    box.press(Qt::Key_Down);
    EXPECT_TRUE(box.field()->toPlainText().isEmpty());

    // A typed character ends browsing: Up moves the caret again.
    box.press(Qt::Key_Up);
    box.type(QStringLiteral("!"));
    // The caret stands in the second line, so Up has a line to move to, and the text with its "!"
    // must stay.
    box.press(Qt::Key_Up);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("second\nline!"));

    // Ctrl+R opens the search with the box's word; Ctrl+R again goes one match older.
    box.field()->setPlainText(QStringLiteral("  i  "));
    box.press(Qt::Key_R, Qt::ControlModifier);
    auto *dialog = box.window.findChild<HistorySearchDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("i"));
    EXPECT_EQ(dialog->matches(), (QStringList{"second\nline", "fix the login page", "first message"}));
    // The row shows the line break as a blank, while the match keeps it.
    EXPECT_EQ(dialog->list()->item(0)->text(), QStringLiteral("second line"));
    // Three presses go from 0 to 1, to 2, and stay at 2.
    QTest::keyClick(dialog->field(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(dialog->field(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(dialog->field(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dialog->selection(), 2) << "the last match holds";
    QTest::keyClick(dialog->field(), Qt::Key_Up);
    EXPECT_EQ(dialog->selection(), 1);
    // Appended to the "i", this searches for "ixyz", which no message has.
    QTest::keyClicks(dialog->field(), QStringLiteral("xyz"));
    EXPECT_TRUE(dialog->matches().isEmpty());
    EXPECT_TRUE(dialog->emptyNote()->isVisibleTo(dialog));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isFinished()) << "nothing to pick";
    // Other case, other word order and a double blank still find "second\nline".
    dialog->field()->setText(QStringLiteral("LINE  second"));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return box.field()->toPlainText() == QStringLiteral("second\nline"); }, 2000));
    EXPECT_TRUE(box.field()->hasFocus());
    // The caret ends up behind the text: 6 letters, the line break and 4 letters make 11.
    EXPECT_EQ(box.field()->textCursor().position(), 11);
}

TEST(ComposerKeys, ALoneSlashReloadsTheSkillsAndAPrefixIsAnnounced) {
    int reloads = 0;
    InputBox box([&reloads](ComposerInputs &inputs) {
        inputs.onSlashTyped = [&reloads] { ++reloads; };
        // Both callbacks are present, which turns the two prefixes on, yet both report that
        // nothing was done.
        inputs.onShellCommand = [](QString) -> QCoro::Task<std::optional<Attachment>> { co_return std::nullopt; };
        inputs.onAddNote = [](QString) -> QCoro::Task<bool> { co_return false; };
    });
    QSignalSpy announced(&box.state(), &ComposerState::announced);
    // Typed as two keys: the lone "/" reloads, and the "x" after it does not.
    box.type(QStringLiteral("/x"));
    EXPECT_EQ(reloads, 1);
    box.setText(QStringLiteral("!ls"));
    // Typing on in the shell line keeps its prefix, so this adds no announcement; neither does
    // emptying the box next.
    box.type(QStringLiteral(" -a"));
    box.setText(QString());
    box.setText(QStringLiteral("# keep it"));
    ASSERT_EQ(announced.size(), 2) << "a new prefix once, and no word when it goes";
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("shell command"));
    EXPECT_EQ(announced[1][0].toString(), QStringLiteral("Memory"));
    EXPECT_EQ(box.composer->prefixToken() != nullptr, true);
    // A failed command keeps the text, for the user to change it and try again.
    box.setText(QStringLiteral("!false"));
    box.press(Qt::Key_Return);
    QTest::qWait(100);
    // The callback answered none, so the line is still there.
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("!false"));
    EXPECT_TRUE(box.sent.isEmpty());
}

// "Plan:" is no list, so the field breaks the line. After "- milk" the next line starts with "- ",
// and "tea" is typed behind it. The third Shift+Enter opens another empty item.
TEST(ComposerKeys, ShiftEnterGoesOnWithAListAndBreaksOtherLines) {
    InputBox box;
    box.type(QStringLiteral("Plan:"));
    box.press(Qt::Key_Return, Qt::ShiftModifier);
    box.type(QStringLiteral("- milk"));
    box.press(Qt::Key_Return, Qt::ShiftModifier);
    box.type(QStringLiteral("tea"));
    box.press(Qt::Key_Return, Qt::ShiftModifier);
    // On an item without text the marker is taken away instead of repeated, which ends the list
    // and leaves "done" on a plain line.
    box.press(Qt::Key_Return, Qt::ShiftModifier);
    box.type(QStringLiteral("done"));
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("Plan:\n- milk\n- tea\ndone"));
    EXPECT_TRUE(box.sent.isEmpty());
}

}  // namespace
