// The new-chat view and its setup steps against the real chat controller, settings and keys, as a
// user meets them: the greeting by the hour, which of the card, the key prompt and the quick starts
// shows in each situation, the steps' texts and buttons, the found agents, the two layouts, and a
// key store that answers late.
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/chat_folders.h"
#include "features/chat/ui/model_picker_test_support.h"
#include "features/chat/ui/new_chat_view.h"
#include "features/chat/ui/setup_steps.h"
#include "features/git/git_providers.h"
#include "shared/theme/app_icons.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

const QString kChat = QStringLiteral("1767225600000000");

// The chat area of the home page in small: the view over the composer's bottom frame.
struct Page {
    // The size is set before anything is shown, so the layout under test is the one for that size
    // from the start and not the result of a later resize.
    Page(ChatSetupSources sources, QSize size = {1200, 800}, NewChatView::Clock clock = {}) {
        window.resize(size);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        frame = new QWidget(&window);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setMinimumHeight(60);
        // The callbacks capture this and read frame when called, so frame must be set before the
        // view is made and the page must stay where it was built.
        view = new NewChatView(
            std::move(sources), [this] { return frame; }, [this](QString text) { suggested = text; },
            [this] { ++reviews; }, std::move(clock), &window);
        // The view takes the spare height at index 0 and the frame keeps index 1, the place the
        // layout test expects it to return to.
        column->addWidget(view, 1);
        column->addWidget(frame);
        window.show();
        QApplication::processEvents();
    }
    QStringList stepTitles() const {
        QStringList titles;
        if (SetupSteps *steps = view->setupSteps())
            for (SetupStep *step : steps->steps())
                titles << step->look().title;
        return titles;
    }
    // Numbers count from one as in the card, so step(3) reads index 2. The card must be there,
    // since the pointer is not checked.
    SetupStep *step(int number) const { return view->setupSteps()->steps().at(std::size_t(number - 1)); }

    QWidget window;
    QWidget *frame;
    NewChatView *view;
    QString suggested;
    int reviews = 0;
};

// A chat with a message from each side, imported to end the first-time state: after it
// SetupSteps::wanted() is false.
Conversation ordinaryChat(const SetupScope &scope) {
    Conversation chat = scope.chat.chatOf(QStringLiteral("1767225500000000"));
    chat.messages = MessageList(
        {ChatMessage(ChatRole::user, QStringLiteral("Hi.")), ChatMessage(ChatRole::model, QStringLiteral("Hello."))});
    return chat;
}

// Hidden chips do not count. isVisible() is also false when a parent is hidden, so the chips of a
// hidden quick-start row give null here.
SuggestionChip *chip(QWidget *within, const QString &label) {
    for (SuggestionChip *found : within->findChildren<SuggestionChip *>())
        if (found->label() == label && found->isVisible())
            return found;
    return nullptr;
}

QStringList chipsIn(QWidget *within) {
    QStringList labels;
    for (SuggestionChip *found : within->findChildren<SuggestionChip *>())
        if (found->isVisible())
            labels << found->label();
    return labels;
}

}  // namespace

// Takes the minutes on both sides of each change of greeting: 4:59 and 5:00, 11:59 and 12:00,
// 17:59 and 18:00, and 23:59 and 0:00, where evening turns into night.
TEST(NewChatView, TheGreetingFollowsTheHour) {
    SetupScope scope;
    scope.start();
    QDateTime now;
    // The clock reads now by reference, so now is declared before the page and each assignment
    // below changes the time the view sees. It is still an invalid time at first; the greeting
    // built from that is not checked.
    Page page(scope.sources(), {1200, 800}, [&now] { return now; });
    const std::pair<QTime, const char *> cases[] = {
        {QTime(4, 59), "Hello, night owl"}, {QTime(5, 0), "Good morning"},     {QTime(11, 59), "Good morning"},
        {QTime(12, 0), "Good afternoon"},   {QTime(17, 59), "Good afternoon"}, {QTime(18, 0), "Good evening"},
        {QTime(0, 0), "Hello, night owl"},  {QTime(23, 59), "Good evening"}};
    for (const auto &[time, greeting] : cases) {
        now = QDateTime(QDate(2026, 3, 1), time);
        // The greeting is read as the view builds: any change of what it watches builds it again.
        scope.chat.chats->setDraftModel(ChatModel{AiProvider::anthropic, time.toString()});
        EXPECT_EQ(page.view->greeting(), QString::fromUtf8(greeting)) << time.toString().toStdString();
    }
}

// Follows one page through three situations: no ordinary chat yet, an ordinary chat without a key,
// and an outside agent chosen for the draft. In each, just one of the card, the key prompt and the
// quick starts should show.
TEST(NewChatView, TheSetupCardShowsUntilTheFirstOrdinaryChatAndHidesThePromptAndQuickStarts) {
    SetupScope scope({}, false);
    ChatController &chats = scope.start();
    std::vector<AiProvider> asked;
    ChatSetupSources sources = scope.sources();
    // Records the provider and returns false without suspending. A QCoro task starts running when
    // it is called, so the list can be checked right after the click.
    sources.showApiKeyDialog = [&asked](QWidget *, AiProvider provider) -> QCoro::Task<bool> {
        asked.push_back(provider);
        co_return false;
    };
    Page page(sources);
    ASSERT_TRUE(page.view->setupSteps());
    EXPECT_TRUE(page.view->needsKey());
    EXPECT_FALSE(page.view->keyPrompt()->isVisible()) << "step 3 covers the missing key";
    EXPECT_FALSE(page.view->quickStarts()->isVisible());
    EXPECT_EQ(page.stepTitles(),
              QStringList({"Choose a project folder", "Describe your first task", "Add your Anthropic API key"}));

    // Opens a coordinator chat and returns to no selection, so the card has to look at the kind of
    // chat and not just at whether one was opened.
    chats.select(chats.coordinator(QStringLiteral("Agent")));
    chats.select(std::nullopt);
    EXPECT_TRUE(page.view->setupSteps()) << "a coordinator chat is not a first chat";
    EXPECT_TRUE(SetupSteps::wanted(chats.state()));

    chats.importConversation(ordinaryChat(scope));
    EXPECT_FALSE(SetupSteps::wanted(chats.state()));
    EXPECT_FALSE(page.view->setupSteps());
    ASSERT_TRUE(page.view->keyPrompt()->isVisible());
    EXPECT_EQ(page.view->keyPrompt()->findChild<QLabel *>()->text(),
              QStringLiteral("Add your Anthropic API key to start chatting."));
    EXPECT_EQ(page.view->keyButton()->text(), QStringLiteral("Add API key"));
    EXPECT_FALSE(page.view->quickStarts()->isVisible());
    QTest::mouseClick(page.view->keyButton(), Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<AiProvider>{AiProvider::anthropic});

    // An outside agent brings its own account: no prompt, and the quick starts instead.
    chats.setDraftAgent(QStringLiteral("codex"));
    EXPECT_FALSE(page.view->keyPrompt()->isVisible());
    EXPECT_TRUE(page.view->quickStarts()->isVisible());
}

// Covers both places that name the provider: the third step before the first chat, and the key
// prompt after it. Both must offer to set it up instead of asking for a key.
TEST(NewChatView, AProviderThatRunsWithoutAKeyIsSetUpRatherThanGivenAKey) {
    SetupScope scope([](AiSettings &settings) { settings.provider = AiProvider::openAICompatible; }, false);
    scope.agents.setFound({ExternalAgent::codex});
    ChatController &chats = scope.start();
    {
        Page page(scope.sources());
        SetupStep *third = page.step(3);
        EXPECT_EQ(third->look().title, QStringLiteral("Set up OpenAI-compatible"));
        EXPECT_EQ(*third->look().detail, QStringLiteral("You'll be asked where it is, and for a key if it needs one, "
                                                        "when you send your first task."));
        EXPECT_EQ(third->button()->text(), QStringLiteral("Set up"));
        EXPECT_TRUE(third->findChild<QWidget *>(QStringLiteral("setup-found-agents")));
    }
    chats.importConversation(ordinaryChat(scope));
    Page page(scope.sources());
    EXPECT_EQ(page.view->keyPrompt()->findChild<QLabel *>()->text(),
              QStringLiteral("Set up OpenAI-compatible to start chatting."));
    EXPECT_EQ(page.view->keyButton()->text(), QStringLiteral("Set up"));
    runTask(scope.chat.keys->save(AiProvider::openAICompatible, QString()));
    EXPECT_FALSE(page.view->keyPrompt()->isVisible()) << "an empty entry is a provider that runs without a key";
}

// The working folder moves from a repository to a plain folder, then into a chat folder and
// finally to none: the review chip goes first, then the whole row.
TEST(NewChatView, TheQuickStartsNeedAProjectAndOfferAReviewInARepository) {
    SetupScope scope;
    ChatController &chats = scope.start();
    chats.importConversation(ordinaryChat(scope));
    // Declared before the page, which is therefore destroyed first: the sources hold only a plain
    // pointer to it.
    GitProviders git(std::make_shared<const GitClient>());
    ChatSetupSources sources = scope.sources();
    sources.git = &git;
    Page page(sources);
    const QStringList suggestions{"Explain how this project is organized", "Find a bug and fix it",
                                  "Add tests for the most important part"};
    ASSERT_TRUE(waitUntil([&] { return chip(page.view, QStringLiteral("Review changes")); }));
    EXPECT_EQ(chipsIn(page.view), QStringList{"Review changes"} + suggestions);
    EXPECT_EQ(page.view->quickStarts()->accessibleName(), QStringLiteral("Ways to start"));
    SuggestionChip *review = chip(page.view, QStringLiteral("Review changes"));
    EXPECT_EQ(review->toolTip(), QStringLiteral("Review the uncommitted changes, or this branch’s, as /review does"));
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(page.reviews, 1);
    QTest::mouseClick(chip(page.view, QStringLiteral("Find a bug and fix it")), Qt::LeftButton);
    EXPECT_EQ(page.suggested, QStringLiteral("Find a bug and fix it"));

    const QString plain = scope.chat.env.root() + QStringLiteral("/plain");
    QDir().mkpath(plain);
    chats.setWorkingDirectory(plain);
    // The status of a folder outside any repository comes back as none: no review.
    QTest::qWait(200);
    ASSERT_TRUE(waitUntil([&] { return chipsIn(page.view) == suggestions; }));

    const std::optional<QString> chatFolder = chatFolderFor(QStringLiteral("scratch"));
    ASSERT_TRUE(chatFolder);
    QDir().mkpath(*chatFolder);
    // A path below the chat folder, not the folder itself, so the check has to cover what lies
    // inside it.
    chats.setWorkingDirectory(*chatFolder + QStringLiteral("/inside"));
    EXPECT_TRUE(chipsIn(page.view).isEmpty()) << "a chat folder is no project";
    chats.setWorkingDirectory(std::nullopt);
    EXPECT_TRUE(chipsIn(page.view).isEmpty());
}

TEST(NewChatView, FromEightHundredPixelsTheComposerSitsUnderTheHeadingElseAtTheBottom) {
    SetupScope scope;
    scope.start();
    Page page(scope.sources(), {800, 700});
    EXPECT_TRUE(page.view->wide());
    EXPECT_TRUE(page.view->holdsComposer());
    EXPECT_TRUE(page.view->isAncestorOf(page.frame));
    const int under = page.frame->mapTo(&page.window, QPoint(0, 0)).y();
    // With the frame at its minimum of 60 px the bound is 700 - 60 - 40 = 600, while a frame at
    // the bottom would start at 640.
    EXPECT_LT(under, 700 - page.frame->height() - 40) << "in the middle, not at the bottom";

    // The column has no margins, so the view is as wide as the window and 799 is one pixel under
    // kWideFrom.
    page.window.resize(799, 700);
    QApplication::processEvents();
    EXPECT_FALSE(page.view->wide());
    EXPECT_FALSE(page.view->holdsComposer());
    EXPECT_EQ(page.frame->parentWidget(), &page.window);
    EXPECT_EQ(page.window.layout()->indexOf(page.frame), 1) << "back in its place, under the view";
    EXPECT_TRUE(page.frame->isVisible());

    page.window.resize(1200, 700);
    QApplication::processEvents();
    EXPECT_TRUE(page.view->holdsComposer());
    // A chat takes the page's place: the frame goes home with it.
    page.view->hide();
    // Checked without processing events: hiding the view must return the frame at once, ready for
    // the chat that takes its place.
    EXPECT_EQ(page.frame->parentWidget(), &page.window);
}

TEST(NewChatView, WhileTheKeysAreReadNeitherThePromptNorAWrongStepShows) {
    SetupScope scope({}, false);
    ChatController &chats = scope.start();
    auto keyring = std::make_shared<llm::test_support::ScriptedKeyring>();
    keyring->delayMs = 60;
    llm::ApiKeysController slowKeys(std::make_shared<llm::KeyringStorage>(keyring), scope.chat.preferences);
    ChatSetupSources sources = scope.sources();
    sources.keys = &slowKeys;
    Page first(sources);
    // If the table had already loaded here, the checks below would say nothing about the loading
    // state.
    ASSERT_TRUE(slowKeys.state().loading);
    SetupStep *third = first.step(3);
    EXPECT_TRUE(third->look().done) << "a key table still loading counts as ready";
    EXPECT_FALSE(third->button()->isVisible());
    EXPECT_EQ(*third->look().detail, QStringLiteral("It's kept in the system's secure storage on this device."));
    ASSERT_TRUE(waitUntil([&] { return !slowKeys.state().loading; }));
    // The pointer taken before the load is still in use, so the step has to be updated in place
    // and not made again.
    EXPECT_FALSE(third->look().done);
    EXPECT_TRUE(third->button()->isVisible());

    chats.importConversation(ordinaryChat(scope));
    // The first controller has finished loading by now, so a fresh one is needed to see the
    // loading state again.
    llm::ApiKeysController slowAgain(std::make_shared<llm::KeyringStorage>(keyring), scope.chat.preferences);
    sources.keys = &slowAgain;
    Page second(sources);
    EXPECT_FALSE(second.view->needsKey());
    EXPECT_FALSE(second.view->keyPrompt()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return second.view->keyPrompt()->isVisible(); }));
}

TEST(SetupSteps, AFolderMarksTheFirstStepDoneAndAChatFolderDoesNot) {
    SetupScope scope;
    ChatController &chats = scope.start();
    chats.setWorkingDirectory(std::nullopt);
    QStringList chosenAt;
    ChatSetupSources sources = scope.sources();
    // Plays the folder dialog: notes where it was asked to start, hands over the project folder
    // and finishes without suspending, so the step can be checked right after the click.
    sources.chooseProjectFolder = [&chosenAt, &scope](QWidget *, QString initial,
                                                      std::function<void(QString)> chosen) -> QCoro::Task<void> {
        chosenAt << initial;
        chosen(scope.chat.project);
        co_return;
    };
    Page page(sources);
    SetupStep *first = page.step(1);
    SetupStep *second = page.step(2);
    EXPECT_FALSE(first->look().done);
    EXPECT_TRUE(first->look().current);
    EXPECT_EQ(first->marker()->objectName(), QStringLiteral("to do"));
    EXPECT_EQ(first->button()->text(), QStringLiteral("Choose…"));
    EXPECT_EQ(first->button()->property("variant").toString(), QStringLiteral("filled"));
    EXPECT_EQ(chipsIn(second), QStringList{"Help me plan a new project"});
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Step 1"));

    QTest::mouseClick(first->button(), Qt::LeftButton);
    EXPECT_EQ(chosenAt, QStringList{QDir::homePath()}) << "without a folder the chooser starts at home";
    EXPECT_TRUE(first->look().done);
    EXPECT_EQ(first->marker()->objectName(), QStringLiteral("done"));
    EXPECT_EQ(first->look().detail, scope.chat.project);
    EXPECT_EQ(first->button()->text(), QStringLiteral("Change"));
    EXPECT_EQ(first->button()->property("variant").toString(), QStringLiteral("text"));
    EXPECT_TRUE(second->look().current);
    EXPECT_EQ(chipsIn(second), QStringList({"Explain how this project is organized", "Find a bug and fix it",
                                            "Add tests for the most important part"}));
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Step 1, done"));
    QTest::mouseClick(first->button(), Qt::LeftButton);
    EXPECT_EQ(chosenAt.last(), scope.chat.project) << "then it starts in the current folder";

    const std::optional<QString> chatFolder = chatFolderFor(QStringLiteral("scratch"));
    ASSERT_TRUE(chatFolder);
    chats.setWorkingDirectory(*chatFolder + QStringLiteral("/notes"));
    EXPECT_FALSE(first->look().done);
    EXPECT_EQ(chipsIn(second), QStringList{"Help me plan a new project"});
    QTest::mouseClick(chip(second, QStringLiteral("Help me plan a new project")), Qt::LeftButton);
    EXPECT_EQ(page.suggested, QStringLiteral("Help me plan a new project"));
}

TEST(SetupSteps, FoundAgentsAreOfferedThreeAtMostUntilAKeyExistsAndChoosingOneDropsTheStep) {
    SetupScope scope(enabling({"opencode"}), false);
    // Four agents in mixed order. In agent order they are Claude Code, Codex, OpenCode and fx, so
    // the limit of three drops fx. OpenCode is enabled already and is still offered.
    scope.agents.setFound(
        {ExternalAgent::fx, ExternalAgent::opencode, ExternalAgent::codex, ExternalAgent::claudeCode});
    ChatController &chats = scope.start();
    int started = 0;
    ChatSetupSources sources = scope.sources();
    // Answers that the agent is ready. Codex is the one clicked below, and no chat is open at that
    // point, so whileChatOpen must be false.
    sources.prepareAgent = [&started](ExternalAgent agent, bool whileChatOpen) -> QCoro::Task<bool> {
        EXPECT_EQ(agent, ExternalAgent::codex);
        EXPECT_FALSE(whileChatOpen);
        ++started;
        co_return true;
    };
    Page page(sources);
    SetupStep *third = page.step(3);
    QWidget *block = third->findChild<QWidget *>(QStringLiteral("setup-found-agents"));
    ASSERT_TRUE(block);
    EXPECT_EQ(chipsIn(block), QStringList({"Use Claude Code", "Use Codex", "Use OpenCode"}))
        << "the first three in agent order, an enabled one too";

    runTask(scope.chat.keys->save(AiProvider::anthropic, QStringLiteral("sk-now")));
    EXPECT_TRUE(third->look().done);
    EXPECT_FALSE(third->findChild<QWidget *>(QStringLiteral("setup-found-agents")));
    EXPECT_FALSE(third->button()->isVisible());
    runTask(scope.chat.keys->clear(AiProvider::anthropic));
    // Looked up anew, since the block was removed when the key arrived and the old pointer must
    // not be used.
    block = third->findChild<QWidget *>(QStringLiteral("setup-found-agents"));
    ASSERT_TRUE(block);

    QTest::mouseClick(block->findChild<SuggestionChip *>(QStringLiteral("setup-use-agent-codex")), Qt::LeftButton);
    // Preparing the agent runs as a task, so the draft agent is waited for. Codex was not enabled
    // at the start, only OpenCode, so the next check proves that choosing it enabled it.
    ASSERT_TRUE(waitUntil([&] { return chats.state().draftAgent == QStringLiteral("codex"); }));
    EXPECT_TRUE(scope.chat.settings->settings().externalAgentSetup(QStringLiteral("codex")).enabled());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(page.stepTitles(), QStringList({"Choose a project folder", "Describe your first task"}))
        << "an outside agent needs no provider";
}

// Tests the step widget alone, at the limit of 440, just below it and well above it, so the change
// from under back to beside is covered too.
TEST(SetupSteps, TheButtonStandsBesideTheTextsFrom440PixelsAndUnderThemBelow) {
    SetupStep step;
    SetupStep::Look look;
    look.number = 3;
    look.title = QStringLiteral("Add your Anthropic API key");
    look.detail = QStringLiteral("You'll be asked for it when you send your first task.");
    look.button = SetupStep::Button{QStringLiteral("Add API key"), false, {}};
    step.setLook(look);
    step.show();
    for (const auto &[width, beside] : {std::pair{440, true}, std::pair{439, false}, std::pair{600, true}}) {
        step.resize(width, step.heightForWidth(width));
        QApplication::processEvents();
        EXPECT_EQ(step.buttonBeside(), beside) << width;
        const QRect button(step.button()->mapTo(&step, QPoint(0, 0)), step.button()->size());
        // Beside means the button starts in the right half, past 220 at width 440; under means it
        // starts within 80 px of the left edge.
        if (beside)
            EXPECT_GT(button.left(), width / 2) << width;
        else
            EXPECT_LT(button.left(), 80) << width;
    }
    // Beside the button the detail stops after four lines; under it, it is never cut.
    look.detail = QString(QStringLiteral("A long detail that wraps. ")).repeated(24);
    step.setLook(look);
    step.resize(440, 400);
    QApplication::processEvents();
    EXPECT_EQ(step.shownDetail().count(u'\n'), 3);
    EXPECT_TRUE(step.shownDetail().endsWith(u'…'));
    // One pixel narrower puts the button under the text, and the same detail must then run past
    // four lines uncut.
    step.resize(439, 600);
    QApplication::processEvents();
    EXPECT_FALSE(step.shownDetail().contains(u'…'));
    EXPECT_GT(step.shownDetail().count(u'\n'), 3);
}
