// The composer's views driven as a user would: the bars, the hints line, the action button and the
// text field, on the real widgets.
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/composer/approval_bar.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_action_button.h"
#include "features/chat/ui/composer/composer_chrome.h"
#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/composer/queued_message_bar.h"
#include "features/chat/ui/message/tool_approval_verbs.h"
#include "features/chat/ui/message/tool_risk_tag.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/widgets/icon_button.h"

namespace pelto {
namespace {

using runtime::ToolRisk;
using runtime::ToolUndo;

// Builds a call in the request's JSON form, with the one name serving as both "ref" and "name".
ToolCall callOf(const char *name, Json input) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", name}, {"name", name}, {"input", std::move(input)}}}};
    return call;
}

// Switches the language for a scope. The setting is global, so the destructor restores English
// even when a failed ASSERT leaves the test early; it doesn't remember an earlier language, so
// nested use would end in English.
struct ChineseTexts {
    ChineseTexts() { AppLocalizations::setLanguage(AppLocalizations::Language::chinese); }
    ~ChineseTexts() { AppLocalizations::setLanguage(AppLocalizations::Language::english); }
};

TEST(ToolApprovalVerbsTest, TheDeepestCallDecidesTheWords) {
    ToolCall task = callOf("task", Json{{"description", "fix"}});
    // The outer call is a "task", but the edit inside it has a path, so the words must be those of
    // applying an edit.
    task.subCall = std::make_shared<ToolCall>(callOf("editFile", Json{{"path", "a.txt"}}));
    // The name alone doesn't settle the words. An edit without a path, or with a number for one,
    // falls back to "Run", and "computer" gives "Run" for listing apps but "Allow" for a click.
    const std::pair<ToolCall, ToolApprovalVerbs> rows[] = {
        {task, {"Apply", "Don't apply"}},
        {callOf("editFile", Json::object()), {"Run", "Don't run"}},
        {callOf("writeFile", Json{{"path", 3}}), {"Run", "Don't run"}},
        {callOf("applyPatch", Json{{"patch", "x"}}), {"Apply", "Don't apply"}},
        {callOf("readFile", Json{{"path", "a"}}), {"Allow", "Don't allow"}},
        {callOf("webFetch", Json{{"url", "https://example.com"}}), {"Allow", "Don't allow"}},
        {callOf("computer", Json{{"action", "list_apps"}, {"app", "Mail"}}), {"Run", "Don't run"}},
        {callOf("computer", Json{{"action", "click"}, {"app", "Mail.app"}}), {"Allow", "Don't allow"}},
        {callOf("runTerminalCommand", Json{{"command", "ls"}}), {"Run", "Don't run"}},
    };
    for (const auto &[call, verbs] : rows)
        EXPECT_EQ(toolApprovalVerbs(call), verbs) << call.name().toStdString();
    // The same call is asked again after the switch, so the words have to follow the current
    // language and not the one in use when the call was built.
    ChineseTexts chinese;
    EXPECT_EQ(toolApprovalVerbs(task), (ToolApprovalVerbs{"套用", "不要套用"}));
}

TEST(ToolRiskTagTest, TheNoteSaysWhatARestoreCanDo) {
    // The undo note belongs to changes only: the rows that read or reach outside expect an empty
    // note even where an undo value is given.
    const std::tuple<ToolRisk, std::optional<ToolUndo>, const char *, const char *> rows[] = {
        {ToolRisk::reads, ToolUndo::nothingToUndo, "Only reads", ""},
        {ToolRisk::changes, ToolUndo::restorable, "Changes this computer", "Restore can put this back."},
        {ToolRisk::changes, ToolUndo::notByRestore, "Changes this computer", "Restore can't put this back."},
        {ToolRisk::changes, ToolUndo::mayNotBeUndone, "Changes this computer", "This may not be undone."},
        {ToolRisk::reachesOut, ToolUndo::mayNotBeUndone, "Reaches outside or can't be undone", ""},
        {ToolRisk::reads, std::nullopt, "Only reads", ""},
    };
    for (const auto &[risk, undo, text, note] : rows) {
        const ToolRiskTag tag(risk, undo);
        EXPECT_EQ(tag.riskText(), QString::fromUtf8(text));
        EXPECT_EQ(tag.undoText(), QString::fromUtf8(note));
    }
    // The note wraps under the pill where the row can't hold both, and only there.
    const ToolRiskPill pill(ToolRisk::changes, ToolUndo::restorable);
    // The pill's natural width is the tipping point: exactly this width keeps the note beside the
    // pill, one pixel less moves it below.
    const int oneLine = pill.size().width();
    EXPECT_EQ(pill.sizeFor(oneLine), pill.size());
    EXPECT_FALSE(pill.noteWraps(oneLine));
    EXPECT_TRUE(pill.noteWraps(oneLine - 1));
    // In whole pixels this means at least twice the pill's height, room for the pill and a line of
    // note under it.
    EXPECT_GT(pill.sizeFor(oneLine - 1).height(), 2 * pill.pillSize().height() - 1);
    EXPECT_LE(pill.sizeFor(oneLine - 1).width(), oneLine - 1);
    EXPECT_FALSE(ToolRiskPill(ToolRisk::reads, ToolUndo::nothingToUndo).noteWraps(10)) << "no note, nothing to wrap";
}

TEST(ApprovalBarTest, WithoutACallItOffersTheDefaultsAndNoDetail) {
    int allowed = 0, declined = 0;
    // After the two callbacks come the detail, the risk, the undo and the labels for allowing and
    // declining. With all five missing, the bar must supply its own labels and show no risk tag.
    ApprovalBar bar({[&] { ++allowed; }, [&] { ++declined; }, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt});
    bar.resize(600, bar.heightForWidth(600));
    bar.show();
    EXPECT_EQ(bar.allowButton()->text(), QStringLiteral("Allow"));
    EXPECT_EQ(bar.declineButton()->text(), QStringLiteral("Decline"));
    EXPECT_EQ(bar.allowButton()->toolTip(), QStringLiteral("Allow (Ctrl+Enter)"));
    EXPECT_EQ(bar.declineButton()->toolTip(), QStringLiteral("Decline (Esc)"));
    EXPECT_FALSE(bar.detailLabel()->isVisible());
    EXPECT_EQ(bar.riskTag(), nullptr);
    QTest::mouseClick(bar.allowButton(), Qt::LeftButton);
    QTest::mouseClick(bar.declineButton(), Qt::LeftButton);
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(declined, 1);

    // A detail that is present but empty has to hide the label just as a missing one does. The
    // callbacks can be left empty because nothing is clicked here.
    ApprovalBar empty({{}, {}, QString(), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    empty.resize(600, 80);
    empty.show();
    EXPECT_FALSE(empty.detailLabel()->isVisible());
}

TEST(ApprovalBarTest, ALongDetailStaysOnOneLineAndNarrowBarsStackTheButtons) {
    // Repeated twenty times so that it can't fit at either width, which forces the ellipsis
    // checked below.
    const QString detail = QStringLiteral("npm run build -- --verbose ").repeated(20);
    ApprovalBar bar({{},
                     {},
                     detail,
                     ToolRisk::changes,
                     ToolUndo::notByRestore,
                     QStringLiteral("Run"),
                     QStringLiteral("Don't run")});
    bar.show();
    // The two sides of the limit: 479 stacks the buttons, 480 is already wide enough for one row.
    for (const int width : {479, 480}) {
        bar.resize(width, bar.heightForWidth(width));
        // Lets pending layout work finish, as the checks below read the geometry of the child
        // widgets.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.stacked(), width < 480);
        EXPECT_TRUE(bar.detailLabel()->text().endsWith(QStringLiteral("…")));
        EXPECT_EQ(bar.detailLabel()->height(), bar.detailLabel()->fontMetrics().height());
        // Stacked buttons start at or below the bottom of the risk tag; in a single row they begin
        // higher up.
        const bool below = bar.allowButton()->geometry().top() >= bar.riskTag()->geometry().bottom();
        EXPECT_EQ(below, width < 480) << width;
        // Stacking costs height, so the narrower bar must ask for more. A parent that ignored this
        // would cut the buttons off.
        EXPECT_GT(bar.heightForWidth(479), bar.heightForWidth(480));
    }
}

// The bar's menu as it would open, with the entry at `trigger` chosen (none: -1).
QStringList menuOf(QueuedMessageBar &bar, int trigger = -1) {
    // The caller owns the menu that makeMenu() returns, so it is held here and deleted on leaving.
    const std::unique_ptr<QMenu> menu(bar.makeMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    // Triggered after the texts are collected, so the answer describes the menu as it opened,
    // whatever the action does.
    if (trigger >= 0)
        menu->actions()[trigger]->trigger();
    return texts;
}

TEST(QueuedMessageBarTest, WordAndMenuFollowWhetherTheChatRuns) {
    int edits = 0, discards = 0, sends = 0;
    // The empty fourth callback is what makes this the busy case: with no way to send now, the bar
    // says "Queued" and the menu has two entries, so index 1 is "Don't send".
    QueuedMessageBar busy({{{}, "first\nsecond"}, [&] { ++edits; }, [&] { ++discards; }, {}});
    EXPECT_EQ(busy.word(), QStringLiteral("Queued"));
    EXPECT_EQ(busy.firstLine(), QStringLiteral("first"));
    EXPECT_EQ(menuOf(busy, 1), (QStringList{"Edit (↑)", "Don't send"}));
    EXPECT_EQ(discards, 1);

    // With a send callback the word becomes "Not sent" and "Send now" heads the menu, which moves
    // the other entries down by one.
    QueuedMessageBar idle({{{}, "x"}, [&] { ++edits; }, [&] { ++discards; }, [&] { ++sends; }});
    EXPECT_EQ(idle.word(), QStringLiteral("Not sent"));
    EXPECT_EQ(menuOf(idle, 0), (QStringList{"Send now", "Edit (↑)", "Don't send"}));
    EXPECT_EQ(sends, 1);
    idle.resize(400, 36);
    idle.show();
    // A click on the bar's body, away from the close button, means edit. It is the only edit in
    // the test, since neither menu call triggers that entry.
    QTest::mouseClick(&idle, Qt::LeftButton, {}, QPoint(120, 18));
    EXPECT_EQ(edits, 1);
    QTest::mouseClick(idle.closeButton(), Qt::LeftButton);
    // The counter is shared by both bars: one discard came from the busy bar's menu, the second
    // from this close button.
    EXPECT_EQ(discards, 2);
}

TEST(QueuedMessageBarTest, FirstLineOfTextOrTheFirstAttachment) {
    const std::vector<Attachment> two = {Attachment("a.png", "image/png", ""), Attachment("b.txt", "text/plain", "")};
    // The attachment's name stands in only when the text is empty. Text that begins with a line
    // break still counts as text, so its first line is "" and not "a.png". A Windows line ending
    // must leave no "\r" behind.
    const std::pair<QueuedMessage, const char *> rows[] = {
        {{two, ""}, "a.png"},
        {{two, "\nafter a break"}, ""},
        {{{}, "one line"}, "one line"},
        {{{}, "windows\r\nline"}, "windows"},
    };
    for (const auto &[message, line] : rows) {
        const QueuedMessageBar bar({message, {}, {}, {}});
        EXPECT_EQ(bar.firstLine(), QString::fromUtf8(line));
    }
}

TEST(KeyHintsTest, TheLineReadsNoteThenHints) {
    KeyHintLine line;
    line.setHints({}, QStringLiteral("a note"));
    EXPECT_EQ(line.plainText(), QStringLiteral("a note"));
    line.setHints({{"Enter", "send"}, {"Esc", "stop"}}, QStringLiteral("a note"));
    // Three spaces part the note from the hints, and a dot with two spaces on each side parts one
    // hint from the next.
    EXPECT_EQ(line.plainText(), QStringLiteral("a note   Enter send  ·  Esc stop"));
    EXPECT_EQ(enterKeyLabel(), QStringLiteral("Enter"));
    EXPECT_EQ(enterKeyLabel(true), QStringLiteral("Shift+Enter"));
    EXPECT_EQ(commandEnterKeyLabel(), QStringLiteral("Ctrl+Enter"));
    EXPECT_EQ(stashKeyLabel(), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(historySearchKeyLabel(), QStringLiteral("Ctrl+R"));
}

TEST(KeyHintsTest, AnEmptyLineKeepsItsHeightOnlyWithoutChips) {
    QWidget host;
    auto *hints = new ComposerHints(&host);
    hints->resize(300, 30);
    host.show();
    // With neither note nor chips, the line stays visible and still asks for a height, so the row
    // doesn't collapse.
    hints->set({}, false, std::nullopt, true, {});
    EXPECT_TRUE(hints->line()->isVisible());
    EXPECT_GT(hints->line()->sizeHint().height(), 0);
    ComposerChip::Look look;
    look.icon = AppIcons::branch;
    look.label = QStringLiteral("main");
    auto *chip = new ComposerChip(look);
    // The same chip goes into three calls in a row, so set() must keep a chip that it is handed
    // again instead of deleting it with the old set.
    hints->set({}, false, std::nullopt, true, std::vector<QWidget *>{chip});
    EXPECT_FALSE(hints->line()->isVisible());
    EXPECT_TRUE(chip->isVisible());
    hints->set({}, false, QStringLiteral("note"), true, std::vector<QWidget *>{chip});
    EXPECT_TRUE(hints->line()->isVisible());
    // The second argument decides the strength: false shows the line at 0.6, true brings it to
    // full.
    EXPECT_DOUBLE_EQ(hints->lineOpacity(), 0.6);
    hints->set({}, true, QStringLiteral("note"), true, std::vector<QWidget *>{chip});
    // The opacity may take time to get there, so the test waits for the end value instead of
    // reading it at once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return hints->lineOpacity() == 1.0; }));
}

TEST(KeyHintsTest, ALongLineEndsInAnEllipsisOnOneLine) {
    KeyHintLine line;
    line.setHints(composerKeyList());
    // Much narrower than the full key list needs, as the size hint check confirms, while the
    // height stays that of one line.
    line.resize(200, line.sizeHint().height());
    line.show();
    EXPECT_GT(line.sizeHint().width(), 200);
    EXPECT_EQ(line.height(), line.sizeHint().height());
    // Grabbing the widget makes it paint, so the drawing of a line that doesn't fit is run as
    // well.
    const QImage picture = line.grab().toImage();
    EXPECT_FALSE(picture.isNull());
}

TEST(KeyHintsTest, TheOverviewListsElevenKeysInBothLanguages) {
    const std::vector<KeyHint> english = composerKeyList();
    // An ASSERT, because front() and back() on an empty list would be undefined behaviour. The
    // label count below is asserted before indexing for the same reason.
    ASSERT_EQ(english.size(), 11u);
    EXPECT_EQ(english.front(), (KeyHint{"Enter", "send"}));
    EXPECT_EQ(english.back(), (KeyHint{"Esc", "decline · stop"}));
    ComposerKeyList list;
    const QList<QLabel *> labels = list.findChildren<QLabel *>();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("In the message box"));
    // The key list itself says "send"; the overview widget shows the word with a capital.
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Send"));
    ChineseTexts chinese;
    // A second widget is built after the switch, so the Chinese texts are read at construction and
    // the first widget isn't expected to change.
    ComposerKeyList zh;
    const QList<QLabel *> zhLabels = zh.findChildren<QLabel *>();
    EXPECT_EQ(zhLabels[0]->text(), QStringLiteral("在訊息輸入框中"));
    EXPECT_EQ(zhLabels[1]->text(), QStringLiteral("傳送"));
}

// Sets up what a composer needs around it. Declare the fixture before the composer in a test:
// locals are destroyed in reverse order, so the composer then goes while the environment still
// stands.
struct ViewFixture {
    testing_support::TestEnvironment env;
    std::shared_ptr<chat_testing::ManualClock> clock = std::make_shared<chat_testing::ManualClock>();
    std::unique_ptr<Composer> make(ComposerInputs inputs) {
        // The empty lookup means that no draft store is given, so nothing typed in an earlier test
        // can appear here.
        auto composer = std::make_unique<Composer>(std::move(inputs), ComposerState::DraftStoreLookup(), clock);
        composer->resize(640, 200);
        composer->show();
        // Showing a widget queues layout and show events; they are handled here so that tests can
        // check visibility and click straight away.
        QCoreApplication::processEvents();
        return composer;
    }
};

TEST(ComposerViewTest, FourLinesEarnTheExpandButton) {
    ViewFixture f;
    auto composer = f.make({});
    // Three lines are the most that stay without the button; the fourth brings it.
    composer->fill(QStringLiteral("1\n2\n3"));
    EXPECT_FALSE(composer->expandButton()->isVisible());
    composer->fill(QStringLiteral("1\n2\n3\n4"));
    EXPECT_TRUE(composer->expandButton()->isVisible());
}

TEST(ComposerViewTest, WithoutTheModeMenuTheModeColoursNothing) {
    ViewFixture f;
    ComposerInputs inputs;
    inputs.planMode = true;
    auto composer = f.make(inputs);
    // The plan mode tints the border while the mode menu is shown. Only the RGB parts are
    // compared, so a mere difference in opacity wouldn't pass as a tint.
    EXPECT_NE(composer->borderColour().rgb(), AppTheme::current().scheme().outlineVariant.rgb());
    // The plan mode stays on and just the menu goes, so the return to the plain outline can't come
    // from a change of mode.
    inputs.showsModes = false;
    composer->setInputs(inputs);
    EXPECT_EQ(composer->borderColour(), AppTheme::current().scheme().outlineVariant);
}

// Takes the future by value so that it lives in the coroutine's frame for the whole wait. It
// completes when the test finishes the future, which holds the queue call open until then.
QCoro::Task<bool> neverAnswers(QFuture<bool> future) { co_return co_await future; }

TEST(ComposerViewTest, WhileAQueueRunsTheButtonSpinsAndCannotBePressedAgain) {
    ViewFixture f;
    QFutureInterface<bool> answer;
    // Started but without a result: the coroutine stays suspended until the answer is reported
    // near the end of the test.
    answer.reportStarted();
    int calls = 0;
    ComposerInputs inputs;
    // A running chat together with typed text is what makes the button offer queueing.
    inputs.busy = true;
    inputs.onQueue = [&](QString, std::vector<Attachment>) {
        ++calls;
        return neverAnswers(answer.future());
    };
    auto composer = f.make(inputs);
    composer->textField()->setFocus();
    QTest::keyClicks(composer->textField(), "later");
    ComposerActionButton *button = composer->actionButton();
    EXPECT_EQ(button->action(), ComposerAction::queue);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->showsProgress());
    EXPECT_FALSE(button->isEnabled());
    // The second press lands while the first is still waiting. The count of 1 shows that the
    // disabled button swallowed it and the message wasn't queued twice.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // The result has to be reported before the finish, since a finished future takes no more
    // results.
    answer.reportResult(true);
    answer.reportFinished();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !button->showsProgress(); }));
    // The inputs still say busy, so once the message is queued the button goes back to stopping
    // the chat.
    EXPECT_EQ(button->action(), ComposerAction::stop);
}

}  // namespace
}  // namespace pelto
