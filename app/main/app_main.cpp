#include "app_main.h"

#include "app/home/home_page.h"
#include "app/home/open_saved_chats.h"
#include "app/scope/app_scope.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/system_appearance.h"

#include <QWidget>

QWidget *pelto_app_main(QWidget *parent) {
    // Light until the desktop answers; then the app follows the desktop's look as it changes.
    pelto::AppTheme::install(pelto::AppTheme::light());
    auto *home = new pelto::HomePage(parent);
    auto *appearance = new pelto::SystemAppearance(home);
    QObject::connect(appearance, &pelto::SystemAppearance::changed, home, [](const pelto::Appearance &a) {
        pelto::AppTheme::install(pelto::SystemAppearance::themeFor(pelto::ThemeMode::system, a));
    });
    appearance->start();
    // The scope lives as long as the home page; the store it opens stays this run's one writer of
    // the saved chats, unless another copy of the app got there first.
    auto *scope = new pelto::AppScope(home);
    QCoro::Task<void> opening = pelto::openSavedChats(scope->conversationStore(), home);
    return home;
}
