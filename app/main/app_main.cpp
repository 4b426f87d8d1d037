#include "app_main.h"

#include "agent/runtime/sandbox_placeholder_records.h"
#include "app/crash/crash_reporter.h"
#include "app/home/open_saved_chats.h"
#include "app/scope/app_scope.h"
#include "app/ui/main_app.h"
#include "app/ui/platform_menus.h"
#include "shared/core/app_log.h"
#include "shared/core/orphan_reaper.h"
#include "shared/storage/legacy_app_data.h"

#include <QUrl>
#include <QWidget>

QWidget *pelto_app_main(QWidget *parent) {
    using namespace pelto;
    // The runner has made the application object, so platform services may be used from here on.
    // The earlier installation's data moves before anything reads the data folder or the preferences.
    const std::optional<QString> moved = migrateLegacyAppData();
    CrashReporter &reporter = installCrashReporting();
    replaceAppLog([&reporter](const QString &line) {
        defaultAppLog(line);
        reporter.log(line);
    });
    // Before any command runs: what commands leave behind stays the app's to end, and the
    // placeholders of a run that was killed go.
    adoptOrphans();
    removeLeftoverPlaceholders();
    // Logged only now, so the line also lands in the crash reporter's ring.
    if (moved)
        appLog(QStringLiteral("Moved the app data kept in ") + *moved);
    // The MCP library's own logger is quieted here to its warnings and errors once the app has one.
    platformMenusEnabled = true;

    // The scope of state containers lives as long as the root view; the views go first.
    auto *scope = new AppScope;
    auto *root = new MainApp(*scope, parent);
    scope->setParent(root);
    // Every secret the app holds leaves crash reports by its value, whatever its shape: keys of
    // every provider, also those kept for the session, and credentials written into addresses.
    const auto keepSecretsOut = [scope, &reporter] {
        QStringList secrets;
        for (const auto &[provider, key] : scope->apiKeys().state().keys.entries())
            secrets << key;
        for (const auto &[provider, address] : scope->aiSettings().settings().baseUrls) {
            const QUrl url(address);
            secrets << url.password() << url.userName();
        }
        reporter.setSecrets(secrets);
    };
    QObject::connect(&scope->apiKeys(), &llm::ApiKeysController::changed, scope, keepSecretsOut);
    QObject::connect(&scope->aiSettings(), &llm::AiSettingsController::changed, scope, keepSecretsOut);
    keepSecretsOut();
    // The store it opens stays this run's one writer of the saved chats, unless another copy of the
    // app got there first; the home page then says so.
    QCoro::Task<void> opening = openSavedChats(scope->conversationStore(), root->home());
    return root;
}
