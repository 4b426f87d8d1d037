#include "app/home/appearance_choices.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/home/appearance_card.h"
#include "app/scope/app_scope.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal_dialog.h"

namespace pelto {

AppearanceChoices::AppearanceChoices(AppScope &scope, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appearanceChoices"));
    setMaximumWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *card = new AppearanceCard(scope.themeMode(), scope.language(), this);
    card->setMaximumWidth(kWidth);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setContentsMargins(20, 0, 20, 0);
    column->addWidget(card);
    column->addWidget(description_);
    restyle();
}

void AppearanceChoices::restyle() {
    const ThemeData &theme = AppTheme::current();
    description_->setFont(theme.text(TextRole::bodySmall).font);
    description_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme().onSurfaceVariant.name()));
    description_->setText(AppLocalizations::current().appearanceDescription());
}

void AppearanceChoices::changeEvent(QEvent *event) {
    // A new language changes the text and, for Chinese, the weights the theme's fonts ask for.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void showAppearanceDialog(QWidget *context, AppScope &scope) {
    auto *dialog = new ModalDialog(context);
    dialog->setObjectName(QStringLiteral("appearanceDialog"));
    dialog->setPreferredCardWidth(AppearanceChoices::kWidth + 48);
    auto *body = new QWidget(dialog->card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);
    auto *title = new QLabel(AppLocalizations::current().sidebarSettings(), body);
    title->setFont(AppTheme::current().text(TextRole::titleMedium).font);
    column->addWidget(title);
    column->addWidget(new AppearanceChoices(scope, body));
    dialog->content()->addWidget(body);
    QObject::connect(dialog, &ModalDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

}  // namespace pelto
