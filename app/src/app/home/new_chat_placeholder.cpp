#include "app/home/new_chat_placeholder.h"

#include "app/home/appearance_card.h"
#include "app/scope/app_scope.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pelto {

namespace {
constexpr int kColumnWidth = 480;
}

NewChatPlaceholder::NewChatPlaceholder(AppScope &scope, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewChatPlaceholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *mark = new AppMark(72, this);
    title_ = new QLabel(QStringLiteral("Pelto"), this);
    title_->setObjectName(QStringLiteral("appName"));
    title_->setAlignment(Qt::AlignCenter);
    auto *card = new AppearanceCard(scope.themeMode(), scope.language(), this);
    // The column is as wide as it may be and narrows with the window down to its smallest size.
    card->setMaximumWidth(kColumnWidth);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setMaximumWidth(kColumnWidth);
    description_->setContentsMargins(20, 0, 20, 0);
    // Without a colour of its own the notice takes the theme's text colour as it paints, so it
    // follows the theme between light and dark.
    const TextStyle &body = AppTheme::current().text(TextRole::bodyMedium);
    notice_ = new BalancedText(QString(), body.font, QColor(), body.lineHeight, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setMaximumWidth(kColumnWidth);
    notice_->hide();
    layout->addStretch(3);
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(title_);
    layout->addSpacing(16);
    // Each of the lower items sits centred in a row of its own, as wide as its maximum and narrowing
    // with the window: rows rather than aligned items, since a layout gives an aligned widget its
    // preferred size, not the width it may take nor the height its wrapped lines need at that width.
    const auto addCentred = [layout](QWidget *widget) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(widget, 1);
        row->addStretch();
        layout->addLayout(row);
    };
    addCentred(notice_);
    layout->addSpacing(20);
    addCentred(card);
    layout->addSpacing(10);
    addCentred(description_);
    layout->addStretch(4);
    restyle();
}

void NewChatPlaceholder::restyle() {
    const ThemeData &theme = AppTheme::current();
    title_->setFont(theme.text(TextRole::headlineLarge).font);
    description_->setFont(theme.text(TextRole::bodySmall).font);
    description_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme().onSurfaceVariant.name()));
    description_->setText(AppLocalizations::current().appearanceDescription());
}

void NewChatPlaceholder::changeEvent(QEvent *event) {
    // A new language changes the text and, for Chinese, the weights the theme's fonts ask for.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void NewChatPlaceholder::showNotice(const QString &text) {
    notice_->setText(text);
    notice_->show();
}

}  // namespace pelto
