// The session panel over the app's real chat controller, terminal tabs and git client, driven with
// the mouse and keys as a user would.
#include "features/chat/ui/session/session_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

#include "features/chat/ui/session/running_time.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_panel_test_support.h"
#include "features/chat/ui/session/session_paths.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {
namespace {

using namespace session_testing;
using testing_support::runTask;
using testing_support::waitUntil;

// Chat ids are digit strings here; the same id seeds a chat on disk and later selects it.
const QString kChat = QStringLiteral("1700000000000001");
const QString kOther = QStringLiteral("1700000000000002");

// A chat with a seven-item task list, three done, and a priced reply with cache tokens.
Conversation workedChat(const ChatScope &scope, const QString &id = kChat) {
    // The chat comes from the scope, and the title and messages are filled in on top of it.
    Conversation chat = scope.chatOf(id);
    chat.title = QStringLiteral("Fix the parser");
    chat.messages.push_back(userMessage(QStringLiteral("Fix the parser and add tests")));
    // The reply feeds three cards at once: its tool call gives the task list, and its token usage
    // and model give the context and usage cards something to show. Three of the seven items are
    // completed, which is where "3/7 done" comes from further down.
    chat.messages.push_back(replyWith(QStringLiteral("On it."),
                                      {todosCall({{"Read the parser", "completed"},
                                                  {"Find the failing case", "completed"},
                                                  {"Write a test for it", "completed"},
                                                  {"Fix the tokenizer", "in_progress"},
                                                  {"Run the whole suite", "pending"},
                                                  {"Update the changelog", "pending"},
                                                  {"Open a pull request", "pending"}})},
                                      TokenUsage{18'000, 2'400, 9'000, 1'500}, QStringLiteral("claude-sonnet-5-5")));
    return chat;
}

// Has the signature of PanelScope's seed, so a test can pass it by name and find the chat on disk
// before the controller starts.
std::vector<Conversation> oneWorkedChat(const ChatScope &scope) { return {workedChat(scope)}; }

class SessionPanelTest : public ::testing::Test {
protected:
    // The expectations compare English texts and the light theme's colours, so both are fixed
    // before each test. These are static settings that outlive a test, and the motion flags are
    // the ones put back in TearDown.
    void SetUp() override {
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
        AppTheme::setMotionFlags(false, true);
    }
    void TearDown() override { AppTheme::setMotionFlags(false, false); }
};

TEST_F(SessionPanelTest, ANewChatShowsItsEnvironmentAndTheFoldersChangesAndALoneCardHasNoRule) {
    PanelScope scope;
    SessionPanel &panel = scope.open();
    // The cards do not have to be there as soon as the window is, so the count is waited for
    // before the order is compared.
    ASSERT_TRUE(waitUntil([&] { return panel.shownSections().size() == 2; }));
    EXPECT_EQ(panel.shownSections(),
              std::vector<SessionSection>({SessionSection::environment, SessionSection::changes}));
    EXPECT_EQ(scope.rows(SessionSection::changes).front()->objectName(), QStringLiteral("noChanges"));
    EXPECT_EQ(scope.summaryOf(SessionSection::changes), QString()) << "a clean repository sums nothing";
    // Two cards on show need one rule between them. The pointers are collected once and read again
    // after the folder changes, so the dividers have to be hidden then, not deleted.
    const auto dividers = panel.findChildren<SessionDivider *>();
    EXPECT_EQ(std::count_if(dividers.begin(), dividers.end(), [](QWidget *d) { return d->isVisible(); }), 1);

    // The folder is created without a repository in it, so the changes card has nothing to report
    // and drops out, leaving the environment card alone.
    const QString plain = scope.chat.env.root() + QStringLiteral("/plain");
    QDir().mkpath(plain);
    scope.chats->setWorkingDirectory(plain);
    ASSERT_TRUE(waitUntil([&] { return panel.shownSections().size() == 1; }));
    EXPECT_EQ(panel.shownSections(), std::vector<SessionSection>({SessionSection::environment}));
    EXPECT_TRUE(std::none_of(dividers.begin(), dividers.end(), [](QWidget *d) { return d->isVisible(); }));
    const std::vector<SessionRow *> rows = scope.rows(SessionSection::environment);
    ASSERT_EQ(rows.size(), 3u) << "agent, computer and folder; no branch outside a repository";
    EXPECT_EQ(PanelScope::titleOf(rows[0]), QStringLiteral("Pelto · test-model"));
    // The title gives the folder's own name and then its parent, shortened by tildePath, while the
    // tooltip keeps the full path.
    EXPECT_EQ(PanelScope::titleOf(rows[2]), QStringLiteral("plain · ") + tildePath(scope.chat.env.root()));
    EXPECT_EQ(rows[2]->toolTipText(), plain);
}

TEST_F(SessionPanelTest, FoldsStartWithContextAndUsageClosedAndAltClickFoldsOrOpensAllNine) {
    PanelScope worked(oneWorkedChat);
    worked.select(kChat);
    SessionPanel &panel = worked.open();
    ASSERT_TRUE(waitUntil([&] { return panel.shownSections().size() == 5; }));
    ASSERT_EQ(panel.shownSections(),
              std::vector<SessionSection>({SessionSection::todos, SessionSection::environment, SessionSection::changes,
                                           SessionSection::context, SessionSection::usage}));
    // The expected value is worked out per card: false for context and usage, true for the other
    // three.
    for (SessionSection section : panel.shownSections())
        EXPECT_EQ(worked.card(section)->expanded(),
                  section != SessionSection::context && section != SessionSection::usage)
            << SessionSectionsController::name(section).toStdString();

    // Alt on an open card's header folds every card, the ones not on show too, at once.
    QTest::mouseClick(worked.card(SessionSection::todos)->header(), Qt::LeftButton, Qt::AltModifier);
    // The state lists the folded sections, so nine entries with five cards on show prove that
    // hidden cards were folded too. An empty list, as after the next click, means that everything
    // is open.
    EXPECT_EQ(worked.sections->state().size(), 9u);
    for (SessionSection section : panel.shownSections())
        EXPECT_FALSE(worked.card(section)->expanded()) << "shown before the save has even started";
    // Alt on a folded one opens them all.
    QTest::mouseClick(worked.card(SessionSection::usage)->header(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_TRUE(worked.sections->state().empty());
    for (SessionSection section : panel.shownSections())
        EXPECT_TRUE(worked.card(section)->expanded());
    // A plain click folds that card alone.
    QTest::mouseClick(worked.card(SessionSection::changes)->header(), Qt::LeftButton);
    // Starting from everything open, the one click leaves a single entry, which is also exactly
    // what the file must hold later.
    EXPECT_EQ(worked.sections->state(), std::vector<SessionSection>({SessionSection::changes}));
    EXPECT_FALSE(worked.card(SessionSection::changes)->expanded());
    EXPECT_EQ(worked.card(SessionSection::changes)->header()->toolTipText(),
              QStringLiteral("Show\nAlt-click to do the same to every card"));

    // The next start reads the same folds back from the file.
    ASSERT_TRUE(waitUntil([&] {
        // A fresh Preferences object reads the file itself, so this cannot pass on a value that is
        // still only in memory. It is polled because the save finishes some time after the click.
        Preferences reread(worked.chat.preferences->file());
        return reread.value(QStringLiteral("session_sections_collapsed.v1")) == Json::array({"changes"});
    }));
    // The panel was built on the old sections controller, so it has to go before that controller
    // is replaced.
    worked.panel.reset();
    worked.sections =
        std::make_unique<SessionSectionsController>(std::make_shared<Preferences>(worked.chat.preferences->file()));
    worked.open();
    EXPECT_FALSE(worked.card(SessionSection::changes)->expanded());
    // Context starts closed when nothing is saved, yet it is open here: the saved list names
    // changes alone and takes the place of the defaults instead of adding to them.
    EXPECT_TRUE(worked.card(SessionSection::context)->expanded());
}

TEST_F(SessionPanelTest, ALongTaskListShowsItsDoneItemsInPlaceAfterATapOnTheirRow) {
    PanelScope scope(oneWorkedChat);
    scope.select(kChat);
    scope.open();
    EXPECT_EQ(scope.summaryOf(SessionSection::todos), QStringLiteral("3/7 done"));
    // Walks the card's body afresh on each call, because the tap changes which items it holds. The
    // toggle row has another object name and is left out.
    const auto listed = [&] {
        QStringList texts;
        for (QWidget *part : scope.card(SessionSection::todos)->body())
            if (part->objectName() == QStringLiteral("todo"))
                texts << part->findChild<QLabel *>()->text();
        return texts;
    };
    // Seven items less the three done leaves four, still in the order of the list.
    EXPECT_EQ(listed(),
              QStringList({"Fix the tokenizer", "Run the whole suite", "Update the changelog", "Open a pull request"}));
    const std::vector<SessionRow *> toggle = scope.rows(SessionSection::todos, QStringLiteral("doneToggle"));
    ASSERT_EQ(toggle.size(), 1u);
    EXPECT_EQ(PanelScope::titleOf(toggle.front()), QStringLiteral("3 done"));
    QTest::mouseClick(toggle.front(), Qt::LeftButton);
    // The three done items join the four others. The first seeded item leads again, which shows
    // they return to their own places; had they been appended, "Fix the tokenizer" would still be
    // in front.
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 7; }));
    EXPECT_EQ(listed().front(), QStringLiteral("Read the parser"));
}

TEST_F(SessionPanelTest, ARowShowsItsHoverActionInsteadOfItsTrailingViewOnlyWhileHoveredOrFocused) {
    PanelScope scope;
    // The command sleeps long enough to be running throughout the test. It is ended by the scope's
    // destructor, which closes the terminal tabs.
    scope.tabs.runInBackground(QStringLiteral("sleep 30"), scope.chat.project, std::nullopt);
    SessionPanel &panel = scope.open();
    // A window of its own, to take the focus away from the panel at the end.
    QLineEdit elsewhere;
    elsewhere.show();
    ASSERT_TRUE(waitUntil([&] { return scope.card(SessionSection::tasks)->isVisible(); }));
    SessionRow *row = scope.rows(SessionSection::tasks).front();
    ASSERT_TRUE(row->actionButton());
    // At rest the trailing view is on show and the action is not. The steps below swap the two and
    // back, first with the pointer and then with the focus.
    EXPECT_FALSE(row->actionShown());
    EXPECT_TRUE(row->trailing()->isVisible());

    QTest::mouseMove(row, row->rect().center());
    ASSERT_TRUE(waitUntil([&] { return row->actionShown(); }));
    EXPECT_FALSE(row->trailing()->isVisible());
    EXPECT_TRUE(row->actionButton()->isVisible());
    EXPECT_EQ(row->actionButton()->size(), QSize(28, 28));
    EXPECT_EQ(row->actionButton()->toolTip(), QStringLiteral("Stop"));

    // Two pixels inside the panel's bottom right corner, which is away from the row but still over
    // the panel.
    QTest::mouseMove(&panel, QPoint(panel.width() - 2, panel.height() - 2));
    ASSERT_TRUE(waitUntil([&] { return !row->actionShown(); }));
    EXPECT_TRUE(row->trailing()->isVisible());

    // The keyboard reaches the row, then the action it reveals.
    panel.activateWindow();
    // The window is activated first, since a widget gets the keyboard focus only in an active
    // window.
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return row->actionShown(); }));
    // Tab takes the focus from the row to its button. If the row looked at its own focus alone,
    // the button would vanish at the moment it was reached.
    QTest::keyClick(row, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row->actionButton());
    EXPECT_TRUE(row->actionShown()) << "focus is still inside the row";
    elsewhere.activateWindow();
    elsewhere.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !row->actionShown(); }));
    EXPECT_TRUE(row->trailing()->isVisible());
}

TEST_F(SessionPanelTest, ACommandThatFailsTurnsRedEndsWithItsCodeAndStopsTicking) {
    PanelScope scope;
    // The two seconds of sleep leave time to see the command as running before it fails with code
    // 2.
    const std::shared_ptr<tools::BackgroundProcess> process =
        scope.tabs.runInBackground(QStringLiteral("bash -c 'sleep 2; exit 2'"), scope.chat.project, std::nullopt);
    // A clock outside the panel, so that its ticks can be followed across the whole run even when
    // the panel replaces its own rows.
    RunningTime alone(process, TextStyle());
    SessionPanel &panel = scope.open();
    ASSERT_TRUE(waitUntil([&] { return scope.summaryOf(SessionSection::tasks) == QStringLiteral("1 running"); }));
    EXPECT_TRUE(alone.ticking());
    // The steps are awaited in the order they happen: the process ends, the card's summary
    // follows, and the clock stops at its next tick.
    ASSERT_TRUE(waitUntil([&] { return process->exitCode().has_value(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return scope.summaryOf(SessionSection::tasks) == QStringLiteral("1 finished"); }));
    ASSERT_TRUE(waitUntil([&] { return !alone.ticking(); }, 2000)) << "the first tick after the end stops the timer";

    const std::vector<SessionRow *> toggle = scope.rows(SessionSection::tasks, QStringLiteral("finishedToggle"));
    ASSERT_EQ(toggle.size(), 1u);
    QTest::mouseClick(toggle.front(), Qt::LeftButton);
    // Opening the toggle gives two rows, the toggle itself and the finished command below it, so
    // the last one is the command.
    ASSERT_TRUE(waitUntil([&] { return scope.rows(SessionSection::tasks).size() == 2; }));
    SessionRow *row = scope.rows(SessionSection::tasks).back();
    auto *time = qobject_cast<RunningTime *>(row->trailing());
    ASSERT_TRUE(time);
    // The exit code follows the running time after a dot, and both the text and the row's dot take
    // the theme's error colour.
    EXPECT_TRUE(time->text().endsWith(QStringLiteral(" · 2"))) << time->text().toStdString();
    EXPECT_EQ(time->colour(), AppTheme::current().scheme().error);
    EXPECT_EQ(row->findChild<SessionDot *>()->colour(), AppTheme::current().scheme().error);
    EXPECT_EQ(row->toolTipText(), QStringLiteral("Show in terminal\nbash -c 'sleep 2; exit 2'"));

    // Both counters are read after the toggle has opened, so that its own rebuild is not counted.
    // They must then stand still for 2.3 seconds.
    const int rebuilds = panel.rebuildCount();
    const int ticks = alone.ticks();
    QTest::qWait(2300);
    EXPECT_EQ(panel.rebuildCount(), rebuilds) << "nothing rebuilds the panel once the command has ended";
    EXPECT_EQ(alone.ticks(), ticks);
    for (RunningTime *shown : panel.findChildren<RunningTime *>())
        EXPECT_FALSE(shown->ticking());
}

TEST_F(SessionPanelTest, ThreeFinishedCommandsWaitBehindTheirRowNewestFirstAndClearTogether) {
    PanelScope scope;
    std::vector<std::shared_ptr<tools::BackgroundProcess>> processes;
    for (const char *command : {"echo one", "echo two", "echo three"})
        processes.push_back(scope.tabs.runInBackground(QString::fromUtf8(command), scope.chat.project, std::nullopt));
    // The panel opens after all three have ended, so its first summary is already "3 finished".
    // What is tested is whether an exit code exists, so a code of 0 counts as ended.
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(processes.begin(), processes.end(), [](auto &p) { return p->exitCode(); }); }, 15000));
    int shownTab = 0;
    SessionPanelCallbacks callbacks;
    callbacks.onShowTerminalTab = [&](int id) { shownTab = id; };
    scope.open(std::move(callbacks));
    EXPECT_EQ(scope.summaryOf(SessionSection::tasks), QStringLiteral("3 finished"));
    SessionRow *toggle = scope.rows(SessionSection::tasks).front();
    QTest::mouseClick(toggle, Qt::LeftButton);
    // One toggle row and three commands make four.
    ASSERT_TRUE(waitUntil([&] { return scope.rows(SessionSection::tasks).size() == 4; }));
    QStringList titles;
    // The prefix in the object name keeps the toggle out of the titles.
    for (SessionRow *row : scope.rows(SessionSection::tasks, {}))
        if (row->objectName().startsWith(QStringLiteral("command:")))
            titles << PanelScope::titleOf(row);
    EXPECT_EQ(titles, QStringList({"echo three", "echo two", "echo one"}));
    // Newest first puts "echo one" at the bottom, so a click on the last row must report the tab
    // of the process started first.
    QTest::mouseClick(scope.rows(SessionSection::tasks).back(), Qt::LeftButton);
    EXPECT_EQ(shownTab, processes.front()->id());

    // Looked up again, because opening the list may have replaced the row that the earlier pointer
    // named.
    toggle = scope.rows(SessionSection::tasks).front();
    QTest::mouseMove(toggle, toggle->rect().center());
    ASSERT_TRUE(waitUntil([&] { return toggle->actionShown(); }));
    EXPECT_EQ(toggle->actionButton()->toolTip(), QStringLiteral("Clear finished"));
    QTest::mouseClick(toggle->actionButton(), Qt::LeftButton);
    // The tabs are gone as soon as the click returns, whereas the card follows later and has to be
    // waited for.
    EXPECT_TRUE(scope.tabs.state().tabs.empty());
    ASSERT_TRUE(waitUntil([&] { return !scope.card(SessionSection::tasks)->isVisible(); }));
}

TEST_F(SessionPanelTest, AReplyStreamingInAnotherChatNeverRebuildsThePanel) {
    PanelScope scope(oneWorkedChat);
    scope.select(kChat);
    SessionPanel &panel = scope.open();
    // The count is taken once the changes card has appeared, so that its arrival is not mistaken
    // for a rebuild caused by the other chat.
    ASSERT_TRUE(waitUntil([&] { return scope.card(SessionSection::changes)->isVisible(); }));
    const int rebuilds = panel.rebuildCount();
    QList<QByteArray> pieces{testing_support::anthropicStart(), testing_support::anthropicTextStart()};
    for (int i = 0; i < 12; ++i)
        pieces << testing_support::anthropicTextDelta(QStringLiteral("word %1 ").arg(i));
    pieces << testing_support::anthropicEnd("end_turn");
    scope.chat.server.enqueue(testing_support::ScriptedResponse::sse(pieces, 20));
    BackgroundChat other;
    other.prompt = other.title = QStringLiteral("Summarise the open issues");
    other.folder = scope.chat.project;
    // Counts the updates that reach listeners. Without proof that the reply arrived in pieces, an
    // unchanged rebuild count would say nothing.
    int updates = 0;
    QObject::connect(scope.chats, &ChatController::entryUpdated, &panel,
                     [&](const QString &, qsizetype) { ++updates; });
    const QString otherId = *runTask(scope.chats->startInBackground(other));
    // The id must be seen in the set before its absence is awaited; otherwise the second wait
    // could pass before the reply had begun.
    ASSERT_TRUE(waitUntil([&] { return scope.chats->state().generatingIds.contains(otherId); }));
    ASSERT_TRUE(waitUntil([&] { return !scope.chats->state().generatingIds.contains(otherId); }, 20000));
    EXPECT_GT(updates, 3) << "the other chat's reply streamed";
    EXPECT_EQ(scope.chats->state().selectedId, kChat);
    EXPECT_EQ(panel.rebuildCount(), rebuilds);
}

// Never suspends, so the answer is there as soon as the call returns. That is why the test can
// read the statuses right after setting the loader.
QCoro::Task<std::vector<McpStatusEntry>> oneServer(QString) { co_return std::vector<McpStatusEntry>{{"files"}}; }

TEST_F(SessionPanelTest, TheServerStatusesLoadAgainWhenAReplyEndsAndNotWhenOneStarts) {
    PanelScope scope(oneWorkedChat);
    scope.select(kChat);
    SessionPanel &panel = scope.open();
    int loads = 0;
    panel.setMcpStatusLoader([&loads](QString folder) {
        ++loads;
        return oneServer(std::move(folder));
    });
    // Setting the loader starts the first load by itself. From here the count goes to 2 when the
    // reply ends and to 3 when the folder changes.
    ASSERT_EQ(loads, 1);
    EXPECT_EQ(panel.mcpLoad().statuses(), std::vector<McpStatusEntry>({{"files"}}));
    EXPECT_FALSE(scope.card(SessionSection::connectors)) << "the connectors card waits for the MCP client";

    QList<QByteArray> pieces{testing_support::anthropicStart(), testing_support::anthropicTextStart()};
    for (int i = 0; i < 6; ++i)
        pieces << testing_support::anthropicTextDelta(QStringLiteral("part %1 ").arg(i));
    pieces << testing_support::anthropicEnd("end_turn");
    scope.chat.server.enqueue(testing_support::ScriptedResponse::sse(pieces, 40));
    // The task is kept instead of being run to its end, so that the test can look at the panel
    // while the reply is still streaming.
    QCoro::Task<void> sending = scope.chats->send(QStringLiteral("Carry on"));
    ASSERT_TRUE(waitUntil([&] { return scope.chats->state().isGenerating(); }));
    QTest::qWait(60);
    EXPECT_EQ(loads, 1) << "a reply that starts changes nothing the servers report";
    runTask(std::move(sending));
    ASSERT_TRUE(waitUntil([&] { return loads == 2; }));
    // A little more time, in which a second load for the same reply would show up.
    QTest::qWait(100);
    EXPECT_EQ(loads, 2);

    const QString plain = scope.chat.env.root() + QStringLiteral("/plain");
    QDir().mkpath(plain);
    scope.chats->newChatIn(plain);
    ASSERT_TRUE(waitUntil([&] { return loads == 3; })) << "another folder has servers of its own";
}

// Answers with one server named after the folder, so a test can tell whose answer it holds.
// "/slow" takes 300 ms and the others 10 ms; "/broken" fails after its wait, once the load is
// already under way. The folder is taken by value because it is read again after the suspension.
QCoro::Task<std::vector<McpStatusEntry>> serversAfter(QString folder) {
    QCoro::Task<> waiting = QCoro::sleepFor(std::chrono::milliseconds(folder == QStringLiteral("/slow") ? 300 : 10));
    co_await waiting;
    if (folder == QStringLiteral("/broken"))
        throw std::runtime_error("the configuration could not be read");
    co_return std::vector<McpStatusEntry>{{folder}};
}

TEST_F(SessionPanelTest, OnlyTheLatestStatusLoadCountsAndAFailedOneListsNoServers) {
    int loads = 0;
    McpStatusLoad load([&loads](QString folder) {
        ++loads;
        return serversAfter(std::move(folder));
    });
    int finished = 0;
    QObject::connect(&load, &McpStatusLoad::finished, [&] { ++finished; });
    // The two loads overlap: "/fast" answers after about 10 ms and "/slow" after about 300 ms, so
    // the older request is the last to come back.
    load.load(QStringLiteral("/slow"));
    load.load(QStringLiteral("/fast"));
    ASSERT_TRUE(waitUntil([&] { return !load.loading(); }));
    // Longer than the slow answer needs, so it has arrived by the time the statuses are read. A
    // single finished signal shows that the dropped answer is not announced either.
    QTest::qWait(400);
    EXPECT_EQ(load.statuses(), std::vector<McpStatusEntry>({{"/fast"}}))
        << "the earlier folder's late answer is dropped";
    EXPECT_EQ(finished, 1);
    load.load(QStringLiteral("/fast"));
    // The loader has run for "/slow" and "/fast", hence two. Forcing makes three, "/broken" makes
    // four, and a load without a folder does not call it, so the count stays at four.
    EXPECT_EQ(loads, 2) << "a folder already loaded is not loaded again unless forced";
    load.load(QStringLiteral("/fast"), true);
    EXPECT_EQ(loads, 3);
    // Asked for while the forced load is still waiting, so this one replaces it. The exception
    // does not reach the caller: loading ends and the list is empty.
    load.load(QStringLiteral("/broken"));
    ASSERT_TRUE(waitUntil([&] { return !load.loading(); }));
    EXPECT_TRUE(load.statuses().empty());
    load.load(std::nullopt);
    EXPECT_FALSE(load.loading()) << "without a folder there is nothing to wait for";
    EXPECT_EQ(loads, 4);
}

TEST_F(SessionPanelTest, UnderTheInspectorsTabsThePanelLeavesOutItsOwnHeader) {
    PanelScope scope;
    bool closed = false;
    SessionPanelCallbacks callbacks;
    callbacks.onClose = [&] { closed = true; };
    SessionPanel &panel = scope.open(std::move(callbacks));
    // The hint is set on a panel that is already open and must still turn up in the close button's
    // tooltip, in brackets.
    panel.setCloseShortcutHint(QStringLiteral("Alt+1"));
    EXPECT_TRUE(panel.header()->isVisible());
    EXPECT_EQ(panel.header()->height(), 52);
    EXPECT_EQ(panel.closeButton()->toolTip(), QStringLiteral("Close (Alt+1)"));
    // The click reports through the callback and the panel itself stays, as the steps below go on
    // using it.
    QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(closed);

    // The panel asks this function whether it sits inside the inspector. Setting it takes effect
    // at once, but a later change of the variable tells the panel nothing, so hiding and showing
    // it is what makes it ask again.
    bool inside = true;
    panel.setInsideInspector([&inside](const QWidget *) { return inside; });
    EXPECT_FALSE(panel.header()->isVisible());
    inside = false;
    panel.hide();
    panel.show();
    EXPECT_TRUE(panel.header()->isVisible()) << "asked again when shown";
}

TEST_F(SessionPanelTest, AnotherThemeBuildsTheCardsAgainInItsColours) {
    PanelScope scope(oneWorkedChat);
    scope.select(kChat);
    SessionPanel &panel = scope.open();
    // Finds the label anew on each call, since the cards are replaced while the test waits. With
    // no summary line it gives an invalid colour, which matches neither theme.
    const auto summaryColour = [&] {
        const auto *line = qobject_cast<SpanLine *>(scope.card(SessionSection::todos)->header()->trailing());
        return line ? line->spans().front().style.color : QColor();
    };
    EXPECT_EQ(summaryColour(), AppTheme::light().scheme().onSurfaceVariant);
    const int builds = panel.cardBuildCount();
    AppTheme::install(AppTheme::dark());
    ASSERT_TRUE(waitUntil([&] { return summaryColour() == AppTheme::dark().scheme().onSurfaceVariant; }));
    // The higher count shows that the cards were built again and not merely repainted.
    EXPECT_GT(panel.cardBuildCount(), builds);
    AppTheme::install(AppTheme::light());
}

TEST_F(SessionPanelTest, ARowsTooltipWaitsLongerThanUsualAndShowsMarkupAsWritten) {
    PanelScope scope;
    // The command contains tags, which would disappear from the tooltip if its text were taken as
    // markup.
    scope.tabs.runInBackground(QStringLiteral("echo '<b>done</b>'; sleep 30"), scope.chat.project, std::nullopt);
    scope.open();
    ASSERT_TRUE(waitUntil([&] { return scope.card(SessionSection::tasks)->isVisible(); }));
    SessionRow *row = scope.rows(SessionSection::tasks).front();
    // The position is worked out from the row's height, so the row must have its final size first.
    ASSERT_TRUE(waitUntil([&] { return row->height() == row->sizeHint().height(); })) << "laid out";
    const QPoint at(60, row->height() / 2);
    QTest::mouseMove(row, at);
    ASSERT_TRUE(waitUntil([&] { return row->underMouse(); }));
    // What Qt sends once the pointer rests, as the app's style has it, after 500 ms.
    QTest::qWait(500);
    QHelpEvent rest(QEvent::ToolTip, at, row->mapToGlobal(at));
    // The event is sent by hand, since the test moves the pointer without relying on the style's
    // own wait. The tooltip must still be absent 150 ms later, about 650 ms after the pointer came
    // to rest, and then appear within the next 1500.
    QApplication::sendEvent(row, &rest);
    QTest::qWait(150);
    EXPECT_FALSE(QToolTip::isVisible()) << "the app's usual wait has passed, the row's has not";
    ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 1500));
    // The tooltip's text is HTML, so a document turns it back into what the user reads. A line
    // break comes out as a line separator there and is changed to a newline for the comparison.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText().replace(QChar::LineSeparator, u'\n'),
              QStringLiteral("Show in terminal\necho '<b>done</b>'; sleep 30"));
    // The tooltip belongs to the whole application, so it is hidden before another test can find
    // it.
    QToolTip::hideText();
}

}  // namespace
}  // namespace pelto
