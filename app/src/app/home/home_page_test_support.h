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
#include "features/chat/ui/transcript/transcript_list.h"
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

// Where `word` is drawn in the list: the centre of the `box`-th box its characters take (a word
// wrapped over two lines has two), found by asking the list for the text under points across it.
inline std::optional<QPoint> placeOf(TranscriptList &list, const QString &word, std::size_t box = 0) {
    for (int y = 0; y < list.height(); y += 3) {
        for (int x = 10; x < list.width(); x += 40) {
            const std::optional<TextAtPoint> found = list.textAt(QPoint(x, y));
            if (!found)
                continue;
            const qsizetype start = found->text.indexOf(word);
            if (start < 0)
                continue;
            const std::vector<QRectF> boxes = found->boxes(start, start + word.size());
            if (box < boxes.size())
                return boxes[box].center().toPoint();
        }
    }
    return std::nullopt;
}

}  // namespace pelto::home_test_support
