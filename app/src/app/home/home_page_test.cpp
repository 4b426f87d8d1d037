// The home workspace as the app builds it: the layout at the widths where it changes, the page's
// shortcuts through the app-wide key scope, and the chat controller's errors as toasts.

#include "app/home/home_page.h"
#include "app/home/home_page_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "agent/llm/keys/scripted_keyring.h"
#include "agent/runtime/context_estimate.h"
#include "app/home/home_chat_actions.h"
#include "app/home/inspector_slide.h"
#include "app/home/top_bar.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_action_button.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "l10n/app_localizations.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/menu_rows.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/toast.h"
#include "testing/loopback_http_server.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

using home_test_support::Home;

// One page is resized through both sides of each breakpoint: 799 and 800, where the page turns
// wide, and 1097 and 1098, where a wide page with a panel also has room for the inline sidebar.
// Without a panel the sidebar is already inline at 800.
TEST(HomePage, LaysOutForTheWindowsWidth) {
    Home home;
    home.page->setOfferedPanels(
        {InspectorPanel::session, InspectorPanel::files, InspectorPanel::history, InspectorPanel::changes});
    // `leading` names the button expected at the bar's start, with nullptr for none. The check
    // below turns a missing button and a missing name alike into an empty string, so the two can
    // be compared.
    struct Case {
        int width;
        bool panel;
        bool wide;
        bool sidebarInline;
        const char *leading;
    };
    const std::vector<Case> cases = {
        {799, false, false, false, "chatsButton"}, {800, false, true, true, nullptr},
        {799, true, false, false, "chatsButton"},  {800, true, true, false, "chatsButton"},
        {1097, true, true, false, "chatsButton"},  {1098, true, true, true, nullptr},
        {1097, false, true, true, nullptr},
    };
    for (const Case &c : cases) {
        // The same page serves every case, so the panel is set or cleared each time; otherwise one
        // case's panel would carry over into the next.
        home.page->setSidePanel(c.panel ? std::optional(InspectorPanel::files) : std::nullopt);
        home.setWidth(c.width);
        const std::string at = std::to_string(c.width) + (c.panel ? " with a panel" : "");
        EXPECT_EQ(home.page->isWide(), c.wide) << at;
        EXPECT_EQ(home.page->sidebarInline(), c.sidebarInline) << at;
        // A chosen panel is not enough: at 799 the panel is set but not drawn, so the inspector
        // reports no content and its slide takes 0 pixels.
        EXPECT_EQ(home.page->inspectorHasContent(), c.panel && c.wide) << at;
        QAbstractButton *leading = home.page->leadingButton();
        EXPECT_EQ(leading ? leading->objectName().toStdString() : std::string(), c.leading ? c.leading : "") << at;
        EXPECT_EQ(home.page->sidebar()->isVisible(), c.sidebarInline) << at << ": the drawer starts closed";
        if (c.panel && c.wide) {
            EXPECT_EQ(home.page->inspectorSlide()->width(), home.page->inspectorWidth() + InspectorSlide::kHandleWidth)
                << at;
            EXPECT_GE(home.page->inspectorWidth(), HomePage::kInspectorMin) << at;
        } else {
            EXPECT_EQ(home.page->inspectorSlide()->width(), 0) << at;
        }
    }

    // Below 800 the "Chats" button opens the drawer with the sidebar in it.
    home.setWidth(799);
    // The last case left no panel chosen, so this is the first row of the table again, and the
    // leading button is "chatsButton".
    QTest::mouseClick(home.page->leadingButton(), Qt::LeftButton);
    EXPECT_TRUE(home.page->drawerOpen());
    EXPECT_TRUE(home.page->sidebar()->isVisible());
    EXPECT_EQ(home.page->sidebar()->width(), HomePage::kSidebarWidth);

    // A closed inline sidebar offers "Show sidebar".
    home.setWidth(1200);
    home.page->setSidePanel(std::nullopt);
    // At 1200 without a panel the sidebar is inline, so this toggle closes it. The button that
    // then appears is a different one from the drawer's.
    home.page->toggleSidebar();
    ASSERT_NE(home.page->leadingButton(), nullptr);
    EXPECT_EQ(home.page->leadingButton()->objectName(), "showSidebarButton");
    EXPECT_EQ(home.page->leadingButton()->toolTip(), "Show sidebar (Ctrl+\\)");
}

// With no width saved, the inspector's width follows from the window's and is then held between a
// least and a greatest default. The chosen panel goes into the layout state by its name.
TEST(HomePage, TheInspectorKeepsTheChosenPanelAndTheDraggedWidth) {
    Home home;
    home.page->setOfferedPanels({InspectorPanel::history});
    home.page->setSidePanel(InspectorPanel::history);
    EXPECT_EQ(home.scope->inspectorLayout().state().panel, "history");
    EXPECT_EQ(home.page->inspectorWidth(), 340) << "1200 - 273 - 640 is under the least width";
    home.setWidth(1600);
    // 1600 - 273 - 5 - 640 leaves 682, which is cut to 520.
    EXPECT_EQ(home.page->inspectorWidth(), 520) << "at most 520 by default";
}

TEST(HomePage, ShortcutsReachThePageWhereverTheFocusIsButNotUnderADialog) {
    Home home;
    int palette = 0;
    // The counter stands in for opening the palette, so each press can be counted and no palette
    // comes up to take the focus.
    home.page->bindShortcut(AppShortcut::commandPalette, [&palette] { ++palette; });
    QPlainTextEdit *field = home.page->composer()->textField();
    field->setFocus();
    // The key is sent to the message box itself, so the count rises only if the box does not keep
    // the key from the page.
    QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(palette, 1);
    QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(palette, 1) << "an extra modifier is another key";

    // The focused field goes; the scope takes the focus back and the key still arrives.
    auto *passing = new QPlainTextEdit(home.page);
    passing->show();
    passing->setFocus();
    // The field must really hold the focus before it is deleted; deleting an unfocused one would
    // not show that the scope takes the focus back.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == passing; }));
    delete passing;
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == home.keys->focusNode(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(palette, 2);

    // A handler added later, such as an opened panel's, is asked first.
    int panel = 0;
    // Returning false leaves the key to the handlers added before, and true ends its way here.
    // That is why `panel` rises to 1 below while `palette` stays at 2.
    const int id = home.keys->add([&panel](QKeyEvent &event) {
        if (!shortcutAccepts(AppShortcut::commandPalette, event))
            return false;
        ++panel;
        return true;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel, 1);
    EXPECT_EQ(palette, 2);
    home.keys->remove(id);

    auto *dialog = new ModalDialog(&home.window);
    dialog->open();
    // The event is handed straight to the page, so the answer depends on the page's own check for
    // a dialog and not on where the focus is. The same event is used again once the dialog is
    // closed, which shows that only the dialog made the page refuse it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(home.page->handleShortcut(press)) << "a dialog on top gets no page shortcut";
    EXPECT_EQ(palette, 2);
    dialog->done(false);
    EXPECT_TRUE(home.page->handleShortcut(press));
    EXPECT_EQ(palette, 3);
}

// Home is built without a server here, so the keyring holds no key and the send fails with an
// error that stays in the controller's state.
TEST(HomePage, TheSameErrorStandingShowsItsToastOnce) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    Home home;
    runTask(home.scope->chatController().send(QStringLiteral("Hello?")));
    QWidget *toast = currentToast(home.page);
    ASSERT_NE(toast, nullptr);
    QStringList texts;
    for (const QLabel *label : toast->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("API key in Settings first.")))
        << texts.join('\n').toStdString();

    // Another change while the same error stands shows nothing new.
    toast->deleteLater();
    // deleteLater takes effect only when the event loop runs, so the wait lets the old toast go
    // before the next change.
    QTest::qWait(10);
    // Plan mode changes the controller's state but not its error. A page that showed a toast at
    // every change would bring up a second one here.
    home.scope->chatController().setSelectedPlanMode(true);
    QTest::qWait(10);
    EXPECT_EQ(currentToast(home.page), nullptr);
}

TEST(HomePage, TheCoordinatorsViewOpensTheCoordinatorChatAndAnotherChatTheChatView) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    Home home;
    ChatController &chats = home.scope->chatController();
    // The view and the selected chat follow each other both ways: setting the view selects the
    // coordinator's chat, and further down newChat and select move the view.
    home.scope->homeView().set(HomeView::agent);
    const ConversationPtr coordinator = chats.state().selected();
    ASSERT_NE(coordinator, nullptr);
    EXPECT_TRUE(coordinator->coordinator);
    EXPECT_EQ(coordinator->title, "Coordinator");

    // Its top bar offers neither the terminal nor the panels, and no way to clear an empty chat.
    TopBar *bar = home.page->topBar();
    const auto shown = [bar](const char *name) {
        auto *widget = bar->findChild<QWidget *>(name);
        // isHidden looks at the widget's own state, not at whether its parents are on screen. A
        // button that was never built counts as not shown too.
        return widget && !widget->isHidden();
    };
    EXPECT_FALSE(shown("terminalButton"));
    EXPECT_FALSE(shown("panelButton"));
    EXPECT_FALSE(shown("clearCoordinator"));
    EXPECT_TRUE(bar->inputs().items.empty());

    chats.newChat();
    EXPECT_EQ(home.scope->homeView().state(), HomeView::chat);
    chats.select(coordinator->id);
    EXPECT_EQ(home.scope->homeView().state(), HomeView::agent);

    // A coordinator chat with messages can be cleared from the bar.
    Conversation spoken = Conversation::create(QStringLiteral("Coordinator"));
    // The flag is set by hand, since create is given only a title. Importing a finished chat gives
    // it a message without asking a model, for which this Home has no key.
    spoken.coordinator = true;
    spoken.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("How are the projects?")));
    chats.importConversation(spoken);
    chats.select(spoken.id);
    QApplication::processEvents();
    EXPECT_TRUE(shown("clearCoordinator"));
    EXPECT_EQ(bar->findChild<QWidget *>("clearCoordinator")->toolTip(), "Clear the coordinator's messages");
}

TEST(HomePage, AMessageTypedInTheBoxGoesOutAndItsReplyStreamsIntoTheTranscript) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    testing_support::LoopbackHttpServer server;
    Home home(&server);
    ChatController &chats = home.scope->chatController();
    // The answer is queued before anything is sent, so it is ready when the request comes in.
    server.enqueue(testing_support::ScriptedResponse::sse(
        {testing_support::anthropicStart(), testing_support::anthropicTextStart(),
         testing_support::anthropicTextDelta(QStringLiteral("The build ")),
         testing_support::anthropicTextDelta(QStringLiteral("passes now.")),
         testing_support::eventOf({{"type", "content_block_stop"}, {"index", 0}}),
         testing_support::anthropicEnd("end_turn")},
        20));

    QPlainTextEdit *field = home.page->composer()->textField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Does the build pass?"));
    QTest::mouseClick(home.page->composer()->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return field->toPlainText().isEmpty(); })) << "the box empties once sent";

    // The full text can be there before the turn is over, so the wait also asks that the chat is
    // no longer busy. The selected chat may still be null on early tries.
    ASSERT_TRUE(waitUntil([&] {
        const ConversationPtr chat = chats.state().selected();
        return chat && chat->messages.size() == 2 && chat->messages.back().text == "The build passes now." &&
               !chats.state().isBusy(chat->id);
    }));
    // Exactly one request holds because Home gives the light model to an outside agent; a title
    // asked from this server would be a second one.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().front().body.contains("Does the build pass?"));
    TranscriptList *list = home.page->transcriptView()->list();
    EXPECT_TRUE(home.page->transcriptView()->isVisible());
    // The row count alone is too early: the reply's row must be built before the list's offset and
    // extent can be compared.
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 2 && list->isBuilt(1); }));
    EXPECT_EQ(list->offset(), list->maxExtent()) << "the reply is followed to its end";
}

TEST(HomePage, TheTopBarsMenuShowsTheContextAsItIsWhenTheMenuOpens) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    testing_support::LoopbackHttpServer server;
    Home home(&server);
    ChatController &chats = home.scope->chatController();
    // Forty thousand characters count as ten thousand tokens, which the figure at the send never shows.
    const QString streamed(40000, u'x');
    server.enqueue(chat_testing::hangingAnswer(streamed));
    home.setWidth(420);
    // The answer hangs after its text, yet this task finishes, so sending does not wait for the
    // reply to end. The menu is therefore built while the reply is still open.
    ASSERT_TRUE(runTask(home.page->chatActions().send(QStringLiteral("Write a lot."), {})));
    // All the text must have arrived first, or the count in the menu and the one worked out below
    // could come from different lengths.
    ASSERT_TRUE(waitUntil([&] {
        const MessageList messages = chats.state().messages();
        return messages.size() == 2 && messages.back().text == streamed;
    }));
    TopBar *bar = home.page->topBar();
    // Narrow enough that the meter moves into the menu.
    bar->resize(200, TopBar::kHeight);
    ASSERT_TRUE(bar->fit().contextInMenu);
    // The menu is built but not opened, so nothing blocks the test, and the pointer deletes it
    // before the page goes.
    std::unique_ptr<QMenu> menu(bar->buildMenu());
    const QWidgetAction *summarize = menu->findChild<QWidgetAction *>("summarize");
    ASSERT_TRUE(summarize);
    // The expected figure is worked out from the messages as they stand now, with the language's
    // own number format, so it does not rely on anything the bar drew earlier.
    const std::vector<ChatMessage> now = chats.state().messages().toVector();
    EXPECT_EQ(qobject_cast<MenuRow *>(summarize->defaultWidget())->look().trailingText,
              formatTokens(intlLocale(AppLocalizations::current()), runtime::contextTokensOf(now)))
        << "the streamed text counts, though the page did not build again for it";
    // The hanging reply would not end by itself, so it is stopped and waited for before Home is
    // torn down.
    chats.stop();
    ASSERT_TRUE(waitUntil([&] { return !chats.state().isGenerating(); }));
}

}  // namespace
}  // namespace pelto
