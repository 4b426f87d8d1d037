// Pictures of the sidebar for a person to look at, not checks: 40 chats in 4 projects with pinned
// and archived chats, one reply being written and one waiting for approval, and a search whose hits
// show snippets; docked at 272 px and as the drawer, in both languages and both themes. Runs only
// when PELTO_SIDEBAR_SHOTS names a folder to write them to.
#include "features/chat/ui/sidebar/conversation_sidebar.h"

#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "features/chat/ui/sidebar/sidebar_search_field.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;
using testing_support::waitUntil;

// Builds a store of 38 seeded chats, adds two live ones held in the middle of their work by a
// scripted server, and saves pictures of a new sidebar for each mix of theme, language and form.
// The chats and both list controllers are shared by all eight sidebars, so a setting changed for
// one picture must be put back before the next. The server's replies are queued before the chat
// that uses them starts. With three pictures per docked sidebar and two per drawer, a full run
// writes 20.
const char *kTitles[] = {"Fix login redirect loop",   "Add dark mode toggle",    "Profile page is slow",
                         "Migrate tests to CI",       "Explain the cache layer", "Write release notes 2.4",
                         "Refactor payment client",   "Rename settings keys",    "Chart colours on mobile",
                         "Database migration plan",   "Flaky upload test",       "Translate onboarding",
                         "Audit npm dependencies",    "Build 2 vs Build 10",     "Search index rebuild",
                         "Crash on empty project",    "Docs: getting started",   "Memory leak in worker",
                         "Retry policy for webhooks", "Split the monolith?",     "Keyboard shortcuts sheet",
                         "Cache headers for assets",  "Review PR 118",           "Pagination off by one",
                         "Clean up feature flags",    "Email template spacing",  "Export to CSV",
                         "Timezone bug in reports",   "Upgrade to Qt 6.4",       "Sketch the API v3",
                         "Lint rules for imports",    "Onboarding checklist",    "Image upload resizing",
                         "Rate limiter design",       "Fix broken anchor links", "Benchmark the parser",
                         "Empty state copy",          "Archive old branches"};

std::vector<Conversation> seededChats(ChatScope &scope) {
    const QString root = scope.env.root();
    const QString folders[] = {root + "/payments-api", root + "/web-app", root + "/docs-site"};
    std::vector<Conversation> chats;
    // The bound equals the number of titles, so raising it without adding titles would read past
    // the end of the array.
    for (int i = 0; i < 38; ++i) {
        // Each chat is seven hours older than the one before, from 0 to 259 hours, which spreads
        // them over nearly eleven days for the date grouping.
        Conversation chat = scope.chatOf(QString::number(1'700'000'000'000'000 + i), std::chrono::hours(i * 7));
        chat.title = QString::fromUtf8(kTitles[i]);
        chat.workingDirectory = folders[i % 3];
        // Picks "Profile page is slow" and "Database migration plan"; using the index as the pin
        // order keeps them in that sequence.
        chat.pinned = i == 2 || i == 9;
        if (chat.pinned)
            chat.pinOrder = i;
        chat.archived = i >= 35;
        // Ten chats (1, 5, 9 and so on to 37) get a message containing "migration", the word
        // searched for later. Most of their titles lack it, so those chats are found through the
        // message text. Chat 9 has it in both.
        if (i % 4 == 1)
            chat.messages.push_back(ChatMessage(
                ChatRole::user, QStringLiteral("Before we start, read the notes from last week about the schema "
                                               "migration and the rollback steps we agreed on.")));
        chats.push_back(chat);
    }
    return chats;
}

TEST(ConversationSidebarShots, WritesTheScreens) {
    const QString folder = qEnvironmentVariable("PELTO_SIDEBAR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PELTO_SIDEBAR_SHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    ChatScope scope;
    scope.seed(seededChats(scope));
    ChatController &chats = scope.start();
    SidebarGroupingController grouping(scope.preferences);
    SidebarSortController sort(scope.preferences);

    // One chat waits for an approval, one is writing its reply (a stream that stalls midway).
    scope.server.enqueue(testing_support::anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}));
    // The edit is queued behind the read, as the second reply for the same chat.
    scope.server.enqueue(testing_support::anthropicToolUse(
        2, "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "three"}}));
    BackgroundChat asking;
    asking.prompt = asking.title = QStringLiteral("Update the notes file");
    asking.folder = scope.project;
    const QString askingId = *runTask(chats.startInBackground(asking));
    // Waiting here keeps the chats apart: both use one server, so the stalled reply is queued only
    // after the first chat has reached its approval.
    ASSERT_TRUE(waitUntil([&] { return chats.state().awaitingApprovalIds.contains(askingId); }, 30000));
    testing_support::ScriptedResponse stalled = testing_support::ScriptedResponse::sse(
        {testing_support::anthropicStart(), testing_support::anthropicTextStart(),
         testing_support::anthropicTextDelta("Working on it")});
    // The stream stays open after its last chunk, so the chat keeps counting as generating while
    // the pictures are taken.
    stalled.hangAfterChunks = true;
    scope.server.enqueue(stalled);
    BackgroundChat writing;
    writing.prompt = writing.title = QStringLiteral("Summarise the open issues");
    writing.folder = scope.project;
    const QString writingId = *runTask(chats.startInBackground(writing));
    ASSERT_TRUE(waitUntil([&] { return chats.state().generatingIds.contains(writingId); }, 30000));
    // Opens "Explain the cache layer", the seeded chat with index 4, so that one row shows as the
    // open one.
    chats.select(QString::number(1'700'000'000'000'000 + 4));

    for (const bool dark : {false, true}) {
        // Theme and language are set before the sidebar is constructed, so it is built with them
        // from the start.
        AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
        for (const bool chinese : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            for (const auto form : {ConversationSidebar::Form::docked, ConversationSidebar::Form::drawer}) {
                const bool docked = form == ConversationSidebar::Form::docked;
                ConversationSidebar sidebar(chats, grouping, sort, form);
                // The page fills the project model menus; here each header only shows its button.
                sidebar.setProjectModelMenu([](QMenu &, const QString &) {},
                                            [](const QString &) { return QStringLiteral("Project model: Automatic"); });
                // The day sections count from the test's clock instead of the machine's, which
                // keeps them the same on every run.
                sidebar.setNow(scope.clock->now());
                sidebar.setShownPages({SidebarPage::board, SidebarPage::agent, SidebarPage::scheduled});
                // The hints are filled by position in the order the struct declares them, so
                // "Ctrl+," goes to settings and "Ctrl+K" to the chat search. A field inserted
                // midway would shift the ones after it.
                sidebar.setShortcutHints({"Ctrl+B", "Ctrl+N", "Ctrl+Shift+B", "", "", "", "", "", "Ctrl+,", "Ctrl+K"});
                sidebar.setAutoFillBackground(true);
                QPalette palette = sidebar.palette();
                palette.setColor(QPalette::Window, AppTheme::current().scheme().surfaceContainerLow);
                sidebar.setPalette(palette);
                sidebar.resize(docked ? 272 : 300, 1000);
                sidebar.show();
                // Runs the event loop so that layout and painting can settle before the grab.
                QTest::qWait(50);
                // The dark Chinese column, for example, is saved as sidebar-docked-zh-dark.png,
                // with a suffix before the extension for its other pictures.
                const QString name =
                    QStringLiteral("%1/sidebar-%2-%3-%4")
                        .arg(folder, docked ? "docked" : "drawer", chinese ? "zh" : "en", dark ? "dark" : "light");
                sidebar.grab().save(name + ".png");
                if (docked) {
                    grouping.setGrouping(SidebarGrouping::date);
                    QTest::qWait(20);
                    sidebar.grab().save(name + "-by-date.png");
                    // The grouping controller outlives this sidebar, so without the reset the
                    // following pictures would be grouped by date too.
                    grouping.setGrouping(SidebarGrouping::project);
                }
                QTest::keyClicks(sidebar.searchField()->field(), QStringLiteral("migration"));
                // The message search starts only after a pause in typing, so the test waits until
                // the hits belong to the whole word.
                ASSERT_TRUE(waitUntil([&] { return sidebar.viewState().hitsQuery == "migration"; }));
                QTest::qWait(20);
                sidebar.grab().save(name + "-search.png");
            }
        }
    }
    // Theme and language are set through static calls and not on a sidebar, so they are put back
    // for whatever runs next in the process.
    AppTheme::install(AppTheme::light());
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    // Neither chat would finish by itself: one stream hangs and the other waits for an answer, so
    // the first is stopped and the edit is turned down.
    chats.stop(writingId);
    chats.approveToolCall(false, askingId);
}

}  // namespace
}  // namespace pelto
