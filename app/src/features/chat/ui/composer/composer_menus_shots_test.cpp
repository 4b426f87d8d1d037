// Pictures for a person to look at, not checks: the message box's menus (mode, add with recent
// folders, the folder chip's, the worktree's start branch with remote groups and a filter) and the
// API key dialog for each kind of provider and its messages, in both languages and both themes.
// Runs only when PELTO_SEND_SHOTS names a folder, under an X server (QT_QPA_PLATFORM=xcb), since
// menus are windows of their own.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/api_keys.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/keyring_error.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/ui/composer/composer_menus.h"
#include "features/git/branch_menu.h"
#include "features/git/git_client.h"
#include "features/settings/api_key_dialog.h"
#include "l10n/app_localizations.h"
#include "shared/storage/preferences.h"
#include "shared/theme/app_theme.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

struct Shots {
    QString folder = qEnvironmentVariable("PELTO_SEND_SHOTS");
    QString look;
    QWidget window;

    void save(const QString &name) {
        QTest::qWait(250);
        const QRect area = window.frameGeometry().united(openMenuArea());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(folder + u'/' + look + u'-' + name + QStringLiteral(".png"));
    }
    static QRect openMenuArea() {
        QRect area;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(top) && top->isVisible())
                area = area.united(top->frameGeometry());
        return area;
    }
};

void openAndShoot(Shots &shots, ComposerMenuChip &chip, const QString &name, std::function<void()> then = {}) {
    QTest::mouseClick(chip.chip(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return chip.menu() && chip.menu()->isVisible(); }));
    if (then)
        then();
    shots.save(name);
    if (chip.menu())
        chip.menu()->close();
}

TEST(ComposerMenuShots, WritesTheScreens) {
    if (qEnvironmentVariable("PELTO_SEND_SHOTS").isEmpty())
        GTEST_SKIP() << "set PELTO_SEND_SHOTS to a folder to write the pictures";
    testing_support::TestEnvironment env;
    QDir().mkpath(qEnvironmentVariable("PELTO_SEND_SHOTS"));
    const QString home = env.home();
    QStringList recent;
    for (const char *name : {"greeter", "pelto-website", "a-project-with-a-rather-long-folder-name-to-cut", "notes"}) {
        recent << home + "/projects/" + name;
        QDir().mkpath(recent.back());
    }
    testing_support::GitTestRepository origin(env.root() + "/origin.git", "main", true);
    testing_support::GitTestRepository repo(recent.front());
    repo.write("hello.txt", "Hello\n");
    repo.commitAll("first");
    repo.git({"remote", "add", "origin", origin.path()});
    repo.git({"remote", "add", "upstream", origin.path()});
    for (const char *branch : {"feature/login", "fix/crash-on-start", "release/2.4"})
        repo.git({"branch", branch});
    repo.git({"push", "-q", "origin", "main", "feature/login", "fix/crash-on-start", "release/2.4"});
    repo.git({"fetch", "-q", "upstream"});

    for (const bool dark : {false, true}) {
        for (const bool chinese : {false, true}) {
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            Shots shots;
            shots.look = QString(chinese ? "zh" : "en") + (dark ? "-dark" : "-light");
            shots.window.resize(720, 560);
            shots.window.move(0, 0);
            shots.window.setAutoFillBackground(true);
            QPalette palette = shots.window.palette();
            palette.setColor(QPalette::Window, AppTheme::current().scheme().surface);
            shots.window.setPalette(palette);
            shots.window.show();
            QApplication::setActiveWindow(&shots.window);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&shots.window));

            const FolderChoice choose = [](const std::optional<QString> &) {};
            const FolderAction remove = [](const QString &) {};
            ModeMenu modes({ComposerMode::acceptEdits,
                            {ComposerMode::ask, ComposerMode::acceptEdits, ComposerMode::autoRun, ComposerMode::plan},
                            {},
                            false,
                            "Shift+Tab"},
                           &shots.window);
            modes.move(20, 20);
            modes.show();
            openAndShoot(shots, modes, "menu-mode");

            AddMenu add({{}, {}, {}, recent.front(), home, choose, recent, remove}, &shots.window);
            add.move(20, 20);
            add.show();
            modes.hide();
            openAndShoot(shots, add, "menu-add");
            add.hide();

            ChooseFolderChip choice({home, choose, recent, remove}, &shots.window);
            choice.move(20, 20);
            choice.show();
            openAndShoot(shots, choice, "menu-choose-folder");
            choice.hide();

            WorktreeBaseChip::Inputs inputs;
            inputs.folder = repo.path();
            inputs.base = QStringLiteral("release/2.4");
            inputs.git = std::make_shared<const GitClient>();
            WorktreeBaseChip base(inputs, &shots.window);
            base.move(20, 20);
            base.show();
            openAndShoot(shots, base, "menu-worktree", [&] {
                ASSERT_TRUE(waitUntil([&] { return !base.loading(); }, 15000));
                // Open the first remote's group, as a press on its header does.
                if (auto *header = base.menu()->findChild<RemoteBranchGroupHeader *>("remote-group:origin"))
                    QTest::mouseClick(header, Qt::LeftButton);
                QTest::qWait(100);
            });
            openAndShoot(shots, base, "menu-worktree-filtered", [&] {
                ASSERT_TRUE(waitUntil([&] { return !base.loading(); }, 15000));
                QTest::keyClicks(base.filterField()->lineEdit(), "fix");
            });
            base.hide();

            // The key dialog: each kind of provider, and its messages.
            auto keyring = std::make_shared<llm::test_support::ScriptedKeyring>();
            auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences-" + shots.look + ".json");
            llm::ApiKeysController keys(std::make_shared<llm::KeyringStorage>(keyring), preferences);
            llm::AiSettingsController settings(preferences, std::make_shared<llm::NetworkHttpClient>());
            runTask(keys.loaded());
            struct Dialog {
                AiProvider provider;
                const char *name;
                std::function<void(ApiKeyDialog &)> fill;
            };
            const std::vector<Dialog> dialogs = {
                {AiProvider::openAICompatible, "key-compatible", {}},
                {AiProvider::vertexAI, "key-vertex",
                 [](ApiKeyDialog &d) { d.baseUrlField()->setText("my-project/eu"); }},
                {AiProvider::bedrock, "key-bedrock-bad-url",
                 [](ApiKeyDialog &d) {
                     d.keyField()->setText("ABSK-secret");
                     d.baseUrlField()->setText("ftp://bedrock.example");
                     d.save();
                 }},
                {AiProvider::anthropic, "key-plain-http",
                 [](ApiKeyDialog &d) {
                     d.keyField()->setText("sk-ant-secret");
                     d.baseUrlField()->setText("http://proxy.example:8080");
                     d.save();
                 }},
                {AiProvider::openAI, "key-refused",
                 [keyring](ApiKeyDialog &d) {
                     keyring->failOn.emplace(llm::apiKeyStorageName(AiProvider::openAI),
                                             llm::KeyringError(QStringLiteral("The keyring refused access (locked)."),
                                                               llm::KeyringError::Kind::refused));
                     d.keyField()->setText("sk-secret");
                     d.save();
                     waitUntil([&d] { return d.temporaryButton()->isVisible(); });
                 }},
            };
            for (const Dialog &each : dialogs) {
                QCoro::Task<bool> answer = showApiKeyDialog(&shots.window, each.provider, keys, settings);
                ApiKeyDialog *dialog = nullptr;
                for (ApiKeyDialog *shown : shots.window.findChildren<ApiKeyDialog *>())
                    if (!shown->isFinished())
                        dialog = shown;
                ASSERT_TRUE(dialog);
                if (each.fill)
                    each.fill(*dialog);
                shots.save(each.name);
                dialog->done(false);
                runTask(std::move(answer));
            }
        }
    }
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
}

}  // namespace
}  // namespace pelto
