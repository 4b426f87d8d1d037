#include "app/ui/main_app.h"

#include "app/home/home_page.h"
#include "app/notifications/local_system_notifier.h"
#include "app/notifications/reply_notifications.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/system_appearance.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace pelto {

MainApp::MainApp(AppScope &scope, QWidget *parent)
    : QWidget(parent), scope_(scope), appearance_(new SystemAppearance(this)) {
    setObjectName(QStringLiteral("MainApp"));
    AppLocalizations::setLocale(resolveAppLocale(appLanguageAppLocale(scope_.language().state())));
    AppTheme::install(SystemAppearance::themeFor(scope_.themeMode().state(), appearance_->appearance()));
    connect(&scope_.themeMode(), &ThemeModeController::changed, this, &MainApp::applyTheme);
    connect(appearance_, &SystemAppearance::changed, this, &MainApp::applyTheme);
    connect(&scope_.language(), &LanguageController::changed, this, &MainApp::applyLanguage);
    for (PreferenceController *setting : std::initializer_list<PreferenceController *>{
             &scope_.themeMode(), &scope_.language(), &scope_.notificationsEnabled(), &scope_.showAdvancedSettings()})
        connect(setting, &PreferenceController::saveFailed, this, &MainApp::settingNotSaved);

    // The wrappers of every screen, outermost first: the window frame; then the scheduled runs, the
    // remote access host, the update host, the reply notifications and the app-wide shortcut scope,
    // which hand the screen through until their services exist; then the focus ring, which follows
    // the focus in every window of the app from the moment the theme is installed.
    home_ = new HomePage(scope_);
    auto *notifier = new LocalSystemNotifier(QDBusConnection::sessionBus(), this);
    new ReplyNotifications(scope_.chatController(), scope_.notificationsEnabled(), *notifier, this);
    frame_ = new WindowFrame(new AppShortcutScope(home_), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    appearance_->start();
}

void MainApp::applyTheme() {
    const ThemeData &theme = SystemAppearance::themeFor(scope_.themeMode().state(), appearance_->appearance());
    if (&theme != &AppTheme::current())
        AppTheme::install(theme);
}

void MainApp::applyLanguage() {
    const AppLocale locale = resolveAppLocale(appLanguageAppLocale(scope_.language().state()));
    if (locale == AppLocalizations::locale())
        return;
    AppLocalizations::setLocale(locale);
    // Every widget hears it and takes its texts again, as when a translator is installed; the
    // theme is installed again because its text weights differ for Chinese.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &change);
    AppTheme::install(AppTheme::current());
}

void MainApp::settingNotSaved(const QString &error) {
    showToast(this, AppLocalizations::current().settingNotSaved(error));
}

}  // namespace pelto
