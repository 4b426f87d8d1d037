#include "app_main.h"

#include "agent/runtime/sandbox_placeholder_records.h"
#include "app/home/home_page.h"
#include "shared/core/orphan_reaper.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/system_appearance.h"

#include <QWidget>

QWidget *pelto_app_main(QWidget *parent) {
    // Before any command runs: what commands leave behind stays the app's to end, and the
    // placeholders of a run that was killed go.
    pelto::adoptOrphans();
    pelto::removeLeftoverPlaceholders();
    // Light until the desktop answers; then the app follows the desktop's look as it changes.
    pelto::AppTheme::install(pelto::AppTheme::light());
    auto *home = new pelto::HomePage(parent);
    auto *appearance = new pelto::SystemAppearance(home);
    QObject::connect(appearance, &pelto::SystemAppearance::changed, home, [](const pelto::Appearance &a) {
        pelto::AppTheme::install(pelto::SystemAppearance::themeFor(pelto::ThemeMode::system, a));
    });
    appearance->start();
    return home;
}
