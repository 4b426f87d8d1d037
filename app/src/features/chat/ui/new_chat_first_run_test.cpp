// A first run from an empty home and data folder, as a user walks it: the card shows three steps,
// choosing a git repository does the first, a key given for the provider does the third, and
// sending the first task takes the card away. The key goes to the desktop's real keyring: each walk
// runs in a program of its own, once on a private session bus with gnome-keyring and once with no
// Secret Service at all, where the key serves the session only and the step says so.
//
// With PELTO_SHOTS_DIR set, the walk leaves a screenshot of each step there.
#include <QApplication>
#include <QCoreApplication>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/system_secret_store.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_chat_inputs.h"
#include "features/chat/ui/new_chat_view.h"
#include "features/chat/ui/setup_steps.h"
#include "features/chat/ui/transcript/bottom_composer.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_setup_texts.h"
#include "shared/theme/app_theme.h"

using namespace pelto;
using namespace testing_support;

namespace {

// Does two jobs: its presence tells the Walk test that it runs as a child of walk(), and its
// value, "secret-service" or "none", picks the expectations for the key step and names the
// screenshots.
const char kWalkVariable[] = "PELTO_FIRST_RUN_KEYRING";
const QString kKey = QStringLiteral("sk-first-run-5120");

// Every file below `folder` that holds the key.
QStringList filesHolding(const QString &folder, const QByteArray &key) {
    QStringList holding;
    // Hidden is needed to reach dot files and folders such as .local. The search compares raw
    // bytes, so it finds the key anywhere in a text or binary file, as long as it is stored as
    // plain UTF-8. A file that can't be opened is passed over.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(key))
            holding << file.fileName();
    }
    return holding;
}

// Runs the walk in a program of its own under `wrapper`; true when it passed.
bool walk(const QString &keyring, const QStringList &wrapper, const QString &home, bool display) {
    // The runtime folder is the user's own, as the desktop makes it.
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The child starts from this program's environment, and the lines below replace what ties it
    // to the user's own home, data and runtime folder.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(kWalkVariable, keyring);
    variables.insert("HOME", home);
    variables.insert("XDG_DATA_HOME", home + "/.local/share");
    variables.insert("XDG_RUNTIME_DIR", home);
    // Without this the child would talk to the session bus of whoever runs the tests.
    // dbus-run-session sets a new address for the keyring walk; the bare walk is left with none.
    variables.remove("DBUS_SESSION_BUS_ADDRESS");
    if (!display) {
        variables.remove("DISPLAY");
        variables.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QProcess process;
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The same executable, narrowed to the one test that does the walk. For the bare walk the
    // command becomes: env, this program, --gtest_filter=NewChatFirstRun.Walk, --gtest_brief=1.
    const QStringList program{QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=NewChatFirstRun.Walk"), QStringLiteral("--gtest_brief=1")};
    process.start(wrapper.first(), wrapper.mid(1) + program);
    // False after three minutes, and also when the wrapper couldn't be started; either way the
    // walk counts as failed. A child still running then is killed when process goes out of scope.
    const bool finished = process.waitForFinished(180000);
    const QString output = QString::fromUtf8(process.readAll());
    // Exit code 0 isn't enough: googletest also exits with 0 when the filter matches nothing or
    // the test skips itself. Both print "0 tests", so asking for "1 test" shows that the walk
    // really ran.
    const bool passed = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                        output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    // ADD_FAILURE records the failure without leaving the calling test, so a failed keyring walk
    // doesn't keep the bare walk from running.
    if (!passed)
        ADD_FAILURE() << keyring.toStdString() << " walk:\n" << output.toStdString();
    return passed;
}

// The chat area in small: the new-chat view over the composer's frame, with the model's answer
// coming from the loopback server.
struct FirstRun {
    // The order of the members matters. env comes first because the paths below are taken from it,
    // and the controllers come before chats, which gets pointers to them. Destruction runs the
    // other way: window goes first, while the objects its widgets listen to are still there.
    TestEnvironment env;
    LoopbackHttpServer server;
    std::optional<GitTestRepository> repository;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    std::shared_ptr<llm::KeyringStorage> storage =
        std::make_shared<llm::KeyringStorage>(std::make_shared<llm::SystemSecretStore>());
    llm::ApiKeysController keys{storage, preferences};
    llm::AiSettingsController settings{preferences, std::make_shared<llm::NetworkHttpClient>()};
    llm::GenkitProvider genkit{keys, settings};
    llm::ToolContainers tools{genkit};
    std::shared_ptr<ConversationStore> store =
        std::make_shared<FileConversationStore>(env.dataDir() + QStringLiteral("/conversations"));
    std::unique_ptr<ChatController> chats;
    QWidget window;
    Composer *composer = nullptr;
    NewChatView *view = nullptr;
    int dialogs = 0;

    FirstRun() {
        ChatServices services;
        services.store = store;
        services.aiSettings = &settings;
        services.apiKeys = &keys;
        services.genkit = &genkit;
        services.tools = &tools;
        services.preferences = preferences;
        chats = std::make_unique<ChatController>(services);
        // The chats are loaded before the view is built, so its first rebuild already decides
        // about the setup card from the loaded state.
        runTask(chats->loaded());

        ChatSetupSources sources;
        sources.chats = chats.get();
        sources.settings = &settings;
        sources.keys = &keys;
        sources.chooseProjectFolder = [this](QWidget *, QString, std::function<void(QString)> chosen) {
            return choose(std::move(chosen));
        };
        // What the key dialog does with the key the user types.
        sources.showApiKeyDialog = [this](QWidget *, AiProvider provider) { return giveKey(provider); };
        window.resize(1200, 860);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        composer = new Composer(
            composerInputsOf(*chats), [] { return std::shared_ptr<ComposerDrafts>(); }, std::make_shared<ChatClock>());
        auto *frame = new BottomComposer(composer, &window);
        // The composer doesn't follow the controller by itself here; each change hands it fresh
        // inputs. With composer as the context object, the connection ends when the composer does.
        QObject::connect(chats.get(), &ChatController::changed, composer,
                         [this] { composer->setInputs(composerInputsOf(*chats)); });
        // The view gets the frame through a function, to borrow it while the layout is wide. A
        // suggestion only fills the composer's text and sends nothing. The two empty arguments are
        // the review action and the clock; with an empty clock the view greets by the current
        // time.
        view = new NewChatView(
            sources, [frame] { return frame; }, [this](QString text) { composer->fill(text); }, {}, {}, &window);
        // Both go into the layout before the window is shown. The view notes the frame's layout
        // and index, here 1, when it first borrows it on being shown, and needs them to put it
        // back.
        column->addWidget(view, 1);
        column->addWidget(frame);
        window.show();
    }
    ~FirstRun() {
        // Pending saves are finished while the controller and the data folder still exist.
        runTask(chats->saved());
        // A static list holds one more reference to each store, so the store outlives this struct
        // and is let go when the program ends.
        static std::vector<std::shared_ptr<const void>> outliving;
        outliving.push_back(store);
    }

    // Stands in for the folder dialog: it makes a repository with one commit and answers with its
    // path. Nothing is awaited, so chosen has been called by the time the coroutine returns.
    QCoro::Task<void> choose(std::function<void(QString)> chosen) {
        repository.emplace(env.root() + QStringLiteral("/work/shop"));
        repository->write("README.md", "A shop.\n");
        repository->commitAll(QStringLiteral("start"));
        chosen(repository->path());
        co_return;
    }
    // Counts the call, then saves the key with spaces before and a newline after it, as a paste
    // may bring. The walk later expects plain kKey from the keyring, which checks that the padding
    // is stripped on the way.
    QCoro::Task<bool> giveKey(AiProvider provider) {
        ++dialogs;
        auto awaited = keys.save(provider, QStringLiteral("  ") + kKey + QStringLiteral("\n"));
        co_await awaited;
        co_return true;
    }

    // Steps are numbered from 1, as on the card, so step(3) reads index 2. Call it only while the
    // card shows: setupSteps() is null once the first chat exists.
    SetupStep *step(int number) const { return view->setupSteps()->steps().at(std::size_t(number - 1)); }
    QStringList titles() const {
        QStringList all;
        for (SetupStep *shown : view->setupSteps()->steps())
            all << shown->look().title;
        return all;
    }
    // Does nothing unless the folder is named. A picture is called, for example,
    // first-run-none-2-folder.png, so the two walks don't overwrite each other's. The folder has
    // to exist, since saving a pixmap creates none.
    void shot(const QString &name) {
        const QString folder = qEnvironmentVariable("PELTO_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        // Pending events and a short wait let layout and painting settle before the grab.
        QApplication::processEvents();
        QTest::qWait(250);
        window.grab().save(folder + QStringLiteral("/first-run-") + qEnvironmentVariable(kWalkVariable) +
                           QStringLiteral("-") + name + QStringLiteral(".png"));
    }
};

}  // namespace

// Starts each walk as a child process with a home of its own, so nothing the first leaves behind
// can reach the second. The keyring walk needs both tools; the bare walk runs in either case.
TEST(NewChatFirstRun, WalksFromNothingToAFirstTaskWithAndWithoutAKeyring) {
    TestEnvironment outer;
    const bool keyringHere = !QStandardPaths::findExecutable("dbus-run-session").isEmpty() &&
                             !QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty();
    if (keyringHere) {
        const QString home = outer.root() + QStringLiteral("/keyring-home");
        // The folder must exist before walk() sets its permissions. In the shell command, the last
        // "sh" fills $0, so "$@" is exactly the test program with its arguments; exec then puts it
        // in the shell's place, and its exit code becomes the command's.
        QDir().mkpath(home);
        // An empty password, as a desktop session has the keyring unlocked.
        walk(QStringLiteral("secret-service"),
             {"dbus-run-session", "--", "sh", "-c",
              "printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$@\"", "sh"},
             home, true);
    }
    const QString bare = outer.root() + QStringLiteral("/bare-home");
    QDir().mkpath(bare);
    // env with nothing to set just runs the command after it, which gives walk() the wrapper it
    // expects. The last argument, false, selects the offscreen platform.
    walk(QStringLiteral("none"), {"env"}, bare, false);
    // Skipping comes last because it leaves the test at once; by now the bare walk has run, and a
    // failure it recorded still counts as a failure.
    if (!keyringHere)
        GTEST_SKIP() << "dbus-run-session and gnome-keyring are installed by scripts/setup";
}

// One walk; run by the test above in a program of its own.
TEST(NewChatFirstRun, Walk) {
    // In an ordinary run of the whole program the variable isn't set, and this test skips itself.
    const QString keyring = qEnvironmentVariable(kWalkVariable);
    if (keyring.isEmpty())
        GTEST_SKIP() << "run by WalksFromNothingToAFirstTaskWithAndWithoutAKeyring";
    // Language and theme are set before the texts are taken and before any widget is built, so
    // both start out in the chosen ones.
    if (qEnvironmentVariable("PELTO_SHOTS_LANG") == QLatin1String("zh"))
        AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    AppTheme::install(qEnvironmentVariable("PELTO_SHOTS_THEME") == QLatin1String("dark") ? AppTheme::dark()
                                                                                         : AppTheme::light());
    // The English texts unless the shots ask for the other language.
    const ChatSetupTexts texts = ChatSetupTexts::current();
    FirstRun run;
    // Checked after FirstRun is built, so it also shows that loading the chats and building the
    // view put nothing into the home folder, dot files included.
    EXPECT_TRUE(QDir(run.env.home()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    ASSERT_TRUE(waitUntil([&] { return !run.keys.state().loading; }, 20000));
    ASSERT_TRUE(run.view->setupSteps());
    EXPECT_EQ(run.view->setupSteps()->steps().size(), 3u);
    EXPECT_TRUE(run.step(1)->look().current);
    EXPECT_FALSE(run.step(3)->look().done);
    run.shot(QStringLiteral("1-empty"));

    QTest::mouseClick(run.step(1)->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return run.step(1)->look().done; }));
    EXPECT_EQ(run.step(1)->look().detail, run.repository->path());
    EXPECT_FALSE(run.step(1)->look().current);
    EXPECT_TRUE(run.step(2)->look().current);
    run.shot(QStringLiteral("2-folder"));

    // The provider and its address, as the settings screen sets them.
    runTask(run.settings.setProvider(AiProvider::anthropic));
    runTask(run.settings.setBaseUrl(AiProvider::anthropic, run.server.baseUrl()));
    EXPECT_EQ(run.step(3)->look().title, texts.addProviderKey(QStringLiteral("Anthropic")));
    EXPECT_FALSE(run.step(3)->look().done);
    QTest::mouseClick(run.step(3)->button(), Qt::LeftButton);
    // In the keyring walk the save goes to a real daemon over the bus, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return run.step(3)->look().done; }, 20000));
    EXPECT_EQ(run.dialogs, 1);
    const QString detail = run.step(3)->look().detail.value_or(QString());
    if (keyring == QLatin1String("none")) {
        EXPECT_TRUE(run.keys.isSessionOnly(AiProvider::anthropic));
        EXPECT_EQ(detail, texts.readyForSession());
        // The comparison above uses the same text function as the app and would accept any
        // wording. This one pins the English sentence.
        if (!texts.chinese())
            EXPECT_EQ(detail,
                      QStringLiteral("Ready to use until Pelto quits: the system keyring couldn't keep the key, "
                                     "so it's entered again next time."));
    } else {
        EXPECT_FALSE(run.keys.isSessionOnly(AiProvider::anthropic)) << run.keys.state().keyringProblem->toStdString();
        EXPECT_EQ(detail, texts.keyKept());
        // The keyring kept it: a new reader of the same keyring finds it.
        llm::SystemSecretStore fresh;
        // Read past the controller, whose memory would hold the key in either case.
        EXPECT_EQ(runTask(fresh.read(llm::apiKeyStorageName(AiProvider::anthropic))), kKey);
    }
    EXPECT_EQ(filesHolding(run.env.root(), kKey.toUtf8()), QStringList());
    run.shot(QStringLiteral("3-key"));

    QTest::mouseClick(run.step(2)->findChildren<SuggestionChip *>().at(1), Qt::LeftButton);
    EXPECT_EQ(run.composer->textField()->toPlainText(), run.step(2)->findChildren<SuggestionChip *>().at(1)->label());
    // A window the desktop didn't activate has no focused widget, so focus is asked for only when
    // the window is active. For the same reason it is set by hand before Return is pressed below.
    EXPECT_TRUE(run.composer->textField()->hasFocus() || !run.window.isActiveWindow());
    // Queued before the task is sent, so the answer is there when the request arrives.
    run.server.enqueue(anthropicAnswer(QStringLiteral("The bug is in the cart total.")));
    run.composer->textField()->setFocus();
    QTest::keyClick(run.composer->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !run.chats->state().conversations.empty(); }, 20000));
    EXPECT_FALSE(run.view->setupSteps()) << "the first ordinary chat takes the card away";
    ASSERT_TRUE(waitUntil([&] { return run.chats->state().generatingIds.empty(); }, 30000));
    // One task makes one request; the chat asks the model for nothing else.
    EXPECT_EQ(run.server.requests().size(), 1);
    EXPECT_EQ(run.chats->state().conversations.front()->messages.back().text,
              QStringLiteral("The bug is in the cart total."));
    EXPECT_EQ(filesHolding(run.env.root(), kKey.toUtf8()), QStringList()) << "the chat's files hold no key";
}

// Checks the texts of the third step alone, in this process: a scripted keyring takes the place of
// the real one, and SetupSteps is built without the view around it.
TEST(NewChatFirstRun, AProviderThatRunsWithoutAKeyShowsItsSetUpTexts) {
    TestEnvironment env;
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    auto keyring = std::make_shared<llm::test_support::ScriptedKeyring>();
    llm::ApiKeysController keys(std::make_shared<llm::KeyringStorage>(keyring), preferences);
    llm::AiSettingsController settings(preferences, std::make_shared<llm::NetworkHttpClient>());
    // Chosen before SetupSteps is built, so the step has this provider's texts from the start.
    runTask(settings.setProvider(AiProvider::openAICompatible));
    llm::GenkitProvider genkit(keys, settings);
    llm::ToolContainers tools(genkit);
    ChatServices services;
    services.store = std::make_shared<FileConversationStore>(env.dataDir() + QStringLiteral("/conversations"));
    services.aiSettings = &settings;
    services.apiKeys = &keys;
    services.genkit = &genkit;
    services.tools = &tools;
    ChatController chats(services);
    runTask(chats.loaded());
    ChatSetupSources sources;
    sources.chats = &chats;
    sources.settings = &settings;
    sources.keys = &keys;
    SetupSteps steps(sources, {});
    ASSERT_TRUE(waitUntil([&] { return !keys.state().loading; }));
    SetupStep *third = steps.steps().at(2);
    EXPECT_EQ(third->look().title, QStringLiteral("Set up OpenAI-compatible"));
    EXPECT_EQ(third->look().button->label, QStringLiteral("Set up"));
    EXPECT_FALSE(third->look().button->primary);
    // An empty key is enough for this provider: saving it marks the step as done.
    runTask(keys.save(AiProvider::openAICompatible, QString()));
    EXPECT_TRUE(third->look().done);
    EXPECT_EQ(
        *third->look().detail,
        QStringLiteral("Ready to use. A key, if it needs one, is kept in the system's secure storage on this device."));
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    // sendEvent delivers at once, so the new texts can be checked on the next line without
    // waiting.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&steps, &change);
    EXPECT_EQ(third->look().title, QStringLiteral("設定 OpenAI-compatible"));
    EXPECT_EQ(*third->look().detail, QStringLiteral("已可使用。若需要金鑰，會保存在這台裝置系統的安全儲存區。"));
    EXPECT_EQ(steps.accessibleName(), QStringLiteral("開始使用"));
    // The language belongs to the whole process, so it is put back for tests that run after this
    // one.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}
