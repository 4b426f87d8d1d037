// The page's panels as the user meets them: toggles in a wide and a narrow window, the inspector's
// edge dragged wider, narrower and off the window, and the terminal under the chat.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/home/device_focus.h"
#include "app/home/home_page.h"
#include "app/home/home_page_test_support.h"
#include "app/home/inspector_slide.h"
#include "app/home/panel_page.h"
#include "app/home/top_bar.h"
#include "features/chat/chat_controller.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_action_button.h"
#include "features/chat/ui/session/session_row.h"
#include "features/git/git_providers.h"
#include "features/git/git_status_container.h"
#include "features/terminal/terminal_panel.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "features/terminal/terminal_view.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/resize_handle.h"
#include "testing/git_test_repository.h"
#include "testing/model_streams.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

struct PanelsHome : home_test_support::Home {
    explicit PanelsHome(Json preferences = Json::object()) : Home(nullptr, std::move(preferences)) {
        setWidth(1400, 800);
    }
    // Outside the message box, where Alt and a digit would be typed.
    void press(int key, Qt::KeyboardModifiers modifiers) {
        keys->focusNode()->setFocus();
        QTest::keyClick(keys->focusNode(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // Drags the inspector's edge by `dx` pixels in steps, as a hand would.
    void dragEdge(int dx) {
        auto *handle = page->findChild<ResizeHandle *>("inspectorHandle");
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * i / steps, 0)),
                             handle->mapToGlobal(QPointF(from + QPoint(dx * i / steps, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
        QApplication::processEvents();
    }
};

TEST(HomePagePanels, AShortcutOpensClosesOrSwitchesThePanelInOneStep) {
    PanelsHome home;
    home.press(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::session);
    home.press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    home.press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    // The inspector's own key brings back the panel chosen last.
    home.press(Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    home.press(Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
}

TEST(HomePagePanels, ANarrowWindowShowsAPanelOnAPageOfItsOwn) {
    PanelsHome home;
    home.setWidth(799, 800);
    home.page->togglePanel(InspectorPanel::session);
    ASSERT_NE(home.page->panelPage(), nullptr);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt) << "a page leaves the page's panel alone";
    EXPECT_EQ(home.page->panelPage()->geometry(), home.page->rect());
    QTest::keyClick(home.page->panelPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return home.page->panelPage() == nullptr; }));
    home.setWidth(800, 800);
    home.page->togglePanel(InspectorPanel::session);
    EXPECT_EQ(home.page->panelPage(), nullptr);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::session);
}

TEST(HomePagePanels, TheInspectorsEdgeWidensNarrowsAndClosesIt) {
    PanelsHome home;
    home.page->setSidePanel(InspectorPanel::history);
    EXPECT_EQ(home.page->inspectorWidth(), 482) << "1400 - 273 - 5 - 640";
    home.dragEdge(-100);
    EXPECT_EQ(home.page->inspectorWidth(), 582);
    EXPECT_EQ(home.scope->inspectorLayout().state().width, 582.0);
    // Ending between 220 and 340 leaves 340.
    home.dragEdge(300);
    EXPECT_EQ(home.page->inspectorWidth(), 340);
    // Below 220 the inspector closes, and comes back at the width it had before that drag.
    home.dragEdge(200);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    home.page->toggleInspector();
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
    EXPECT_EQ(home.page->inspectorWidth(), 340);
    // A double click returns to the default, also for the next start.
    auto *handle = home.page->findChild<ResizeHandle *>("inspectorHandle");
    QTest::mouseDClick(handle, Qt::LeftButton);
    EXPECT_EQ(home.page->inspectorWidth(), 482);
    EXPECT_EQ(home.scope->inspectorLayout().state().width, std::nullopt);
}

TEST(HomePagePanels, TheLayoutComesBackAtStartWithoutADevicePanel) {
    {
        PanelsHome home(Json{{"inspector_layout.v1", R"({"panel":"history","showing":"history","width":400})"}});
        EXPECT_EQ(home.page->sidePanel(), InspectorPanel::history);
        EXPECT_EQ(home.page->inspectorWidth(), 400);
    }
    PanelsHome home(Json{{"inspector_layout.v1", R"({"panel":"simulator","showing":"simulator"})"}});
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !home.scope->inspectorLayout().state().showing; }))
        << "the first wide build drops a device panel from the saved layout";
}

TEST(HomePagePanels, TheTerminalOpensUnderTheChatAndKeepsItsBounds) {
    PanelsHome home;
    home.press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    ASSERT_TRUE(home.page->terminalOpen());
    auto *box = home.page->findChild<QWidget *>("terminalBox");
    ASSERT_TRUE(box && box->isVisible());
    EXPECT_EQ(home.page->terminalHeight(), 280);
    EXPECT_EQ(home.scope->terminalTabs().state().tabs.size(), 1u);
    auto *terminal = home.page->findChild<TerminalPanel *>("terminalPanel");
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->height(), 280);
    // The edge above it: up makes it taller, never past the window's height less 252.
    auto *handle = home.page->findChild<ResizeHandle *>("terminalHandle");
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(handle->rect().center() - QPoint(0, 1000)),
                     handle->mapToGlobal(QPointF(handle->rect().center() - QPoint(0, 1000))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton);
    EXPECT_EQ(home.page->terminalHeight(), 800 - 252);
    // Its key closes it again, from inside the shell too.
    terminal->view()->setFocus();
    QTest::keyClick(terminal->view(), Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_FALSE(home.page->terminalOpen());
    EXPECT_FALSE(box->isVisible());
    // In a narrow window the terminal comes on a page.
    home.setWidth(700, 800);
    home.page->toggleTerminal();
    ASSERT_NE(home.page->panelPage(), nullptr);
    EXPECT_NE(home.page->panelPage()->findChild<TerminalPanel *>(), nullptr);
    EXPECT_FALSE(home.page->terminalOpen());
}

TEST(HomePagePanels, TheTopBarShowsTheChatWithItsRingAndNewChatOnlyWhenOneIsSelected) {
    PanelsHome home;
    TopBar *bar = home.page->topBar();
    const auto shown = [bar](const char *name) {
        auto *widget = bar->findChild<QWidget *>(name);
        return widget && !widget->isHidden();
    };
    // No chat: an empty title, no ring and no "New chat", also with the sidebar closed.
    home.press(Qt::Key_Backslash, Qt::ControlModifier);
    ASSERT_FALSE(home.page->sidebarOpen());
    EXPECT_TRUE(bar->inputs().title.isEmpty());
    EXPECT_FALSE(shown("contextMeter"));
    EXPECT_FALSE(shown("newChatButton"));
    EXPECT_TRUE(shown("showSidebarButton"));

    Conversation chat = Conversation::create(QStringLiteral("Fix the clean build"));
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Why does it fail?")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QStringLiteral("The header is read too early.")));
    home.scope->chatController().importConversation(chat);
    home.scope->chatController().select(chat.id);
    QApplication::processEvents();
    EXPECT_EQ(bar->inputs().title, "Fix the clean build");
    EXPECT_TRUE(shown("contextMeter"));
    EXPECT_TRUE(shown("newChatButton"));
    // With the sidebar open beside it, the sidebar offers "New chat" instead.
    home.press(Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_FALSE(shown("newChatButton"));
    EXPECT_FALSE(shown("showSidebarButton"));
}

TEST(HomePagePanels, ClosingTheTerminalReadsTheFolderAgainAndTheLastShellsExitClosesIt) {
    PanelsHome home;
    testing_support::GitTestRepository repo(home.env.root() + "/repo");
    repo.write("a.txt", "a\n");
    repo.commitAll("first");
    home.scope->chatController().setWorkingDirectory(repo.path());
    const std::shared_ptr<GitStatusContainer> status = home.scope->git().gitStatusProvider(repo.path());
    ASSERT_TRUE(waitUntil([&] { return status->state().hasData(); }));
    ASSERT_TRUE(status->state().value && *status->state().value && (*status->state().value)->files.empty());

    // The session panel beside the chat, the terminal under it.
    home.press(Qt::Key_1, Qt::AltModifier);
    ASSERT_EQ(home.page->sidePanel(), InspectorPanel::session);
    home.press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    auto *terminal = home.page->findChild<TerminalPanel *>("terminalPanel");
    ASSERT_TRUE(terminal && home.page->terminalOpen());
    TerminalView *view = terminal->view();
    view->setFocus();
    QTest::keyClicks(view, "touch new.txt");
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return repo.exists("new.txt"); }, 15000));
    // Closed with its key from inside the shell: what the command did shows in the folder's status,
    // and the session panel beside the chat lists the new file among the changes.
    QTest::keyClick(view, Qt::Key_QuoteLeft, Qt::ControlModifier);
    ASSERT_FALSE(home.page->terminalOpen());
    EXPECT_TRUE(waitUntil([&] {
        const auto &value = status->state().value;
        return status->state().hasData() && value && *value && (*value)->files.size() == 1 &&
               (*value)->files.front().path == "new.txt";
    }));
    EXPECT_TRUE(waitUntil([&] {
        for (const SessionRow *row : home.page->findChildren<SessionRow *>(QStringLiteral("fileRow")))
            if (row->toolTipText().startsWith(QStringLiteral("new.txt")))
                return true;
        return false;
    })) << "the session panel's changes list the file";

    // The shell's own exit closes its tab, and with the last tab the terminal under the chat.
    home.press(Qt::Key_QuoteLeft, Qt::ControlModifier);
    ASSERT_TRUE(home.page->terminalOpen());
    view = home.page->findChild<TerminalPanel *>("terminalPanel")->view();
    view->setFocus();
    QTest::keyClicks(view, "exit");
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !home.page->terminalOpen(); }, 15000));
    EXPECT_FALSE(home.page->findChild<QWidget *>("terminalBox")->isVisible());
}

TEST(HomePagePanels, ADevicePanelTheModelBringsForwardGivesWayWhenItsReplyEnds) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    testing_support::LoopbackHttpServer server;
    home_test_support::Home home(&server);
    home.setWidth(1400, 800);
    ChatController &chats = home.scope->chatController();
    DeviceFocus &devices = home.scope->deviceFocus();
    // A reply that streams a little and then waits, until the user stops it.
    const auto slowReply = [&server] {
        testing_support::ScriptedResponse reply = testing_support::ScriptedResponse::sse(
            {testing_support::anthropicStart(), testing_support::anthropicTextStart(),
             testing_support::anthropicTextDelta(QStringLiteral("Working on it"))});
        reply.hangAfterChunks = true;
        server.enqueue(reply);
    };
    const auto send = [&](const QString &text) {
        QPlainTextEdit *field = home.page->composer()->textField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::mouseClick(home.page->composer()->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return chats.state().isGenerating(); }));
    };
    const auto replyEnds = [&] {
        QTest::mouseClick(home.page->composer()->actionButton(), Qt::LeftButton);
        return waitUntil([&] { return !chats.state().isGenerating(); });
    };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        home.keys->focusNode()->setFocus();
        QTest::keyClick(home.keys->focusNode(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    };

    // A chat's first message opens Session beside it; the model drives the simulator, whose panel
    // comes forward, and Session returns when the reply ends.
    slowReply();
    send(QStringLiteral("Open the app in the simulator."));
    ASSERT_EQ(home.page->sidePanel(), InspectorPanel::session) << "the first message opens the session panel";
    devices.raise(InspectorPanel::simulator);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::simulator);
    devices.raise(InspectorPanel::android);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::android);
    ASSERT_TRUE(replyEnds());
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::session) << "the panel before the model's first one";

    // Closed by the user during the reply: the model's next action leaves it closed until the end.
    slowReply();
    send(QStringLiteral("Tap the button again."));
    devices.raise(InspectorPanel::simulator);
    ASSERT_EQ(home.page->sidePanel(), InspectorPanel::simulator);
    press(Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    devices.raise(InspectorPanel::simulator);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
    ASSERT_TRUE(replyEnds());
    EXPECT_EQ(home.page->sidePanel(), std::nullopt) << "the user's close dropped the hand-back";
    devices.raise(InspectorPanel::simulator);
    EXPECT_EQ(home.page->sidePanel(), InspectorPanel::simulator) << "a later action may bring it again";

    // A narrow window draws no inspector: nothing comes forward there.
    press(Qt::Key_0, Qt::AltModifier);
    home.setWidth(799, 800);
    devices.raise(InspectorPanel::android);
    EXPECT_EQ(home.page->sidePanel(), std::nullopt);
}

}  // namespace
}  // namespace pelto
