#pragma once
// The home page as the app builds it, inside the app-wide key scope in a window of its own, for
// tests that drive it as a user would.

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "agent/llm/keys/scripted_keyring.h"
#include "app/home/home_page.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "shared/theme/app_theme.h"
#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto::home_test_support {

using testing_support::runTask;

// The page inside the app-wide key scope, in a window of its own, with no API key.
struct Home {
    testing_support::TestEnvironment env;
    std::unique_ptr<AppScope> scope;
    QWidget window;
    AppShortcutScope *keys = nullptr;
    HomePage *page = nullptr;

    // With a server, the chats' model answers from it, with a key in the keyring.
    explicit Home(testing_support::LoopbackHttpServer *server = nullptr, Json preferences = Json::object()) {
        AppTheme::install(AppTheme::light());
        AppTheme::setMotionFlags(false, true);
        auto keyring = std::make_shared<llm::test_support::ScriptedKeyring>();
        if (server) {
            AiSettings chosen;
            chosen.provider = AiProvider::anthropic;
            chosen.models[AiProvider::anthropic] = QStringLiteral("test-model");
            chosen.baseUrls[AiProvider::anthropic] = server->baseUrl();
            chosen.sandbox = false;
            // Titles would ask the server too; an outside agent takes them and never answers here.
            chosen.lightModel = ModelChoice::ofAgent(QStringLiteral("codex"));
            preferences[llm::kAiSettingsKey] = chosen.toJson();
            keyring->items[llm::apiKeyStorageName(AiProvider::anthropic)] = QStringLiteral("test-key");
        }
        env.writeFile("data/preferences.json", toJsonBytes(preferences));
        scope = std::make_unique<AppScope>(std::make_shared<Preferences>(env.dataDir() + "/preferences.json"), keyring);
        runTask(scope->chatController().loaded());
        page = new HomePage(*scope);
        keys = new AppShortcutScope(page);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(keys);
        window.resize(1200, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~Home() {
        runTask(scope->terminalTabs().closeAll());
        delete keys;
        AppTheme::setMotionFlags(false, false);
    }
    void setWidth(int width, int height = 700) {
        window.resize(width, height);
        QApplication::processEvents();
        EXPECT_EQ(page->width(), width);
    }
};

}  // namespace pelto::home_test_support
