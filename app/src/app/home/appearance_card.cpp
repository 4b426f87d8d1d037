#include "app/home/appearance_card.h"

#include "features/settings/language_controller.h"
#include "features/settings/theme_mode_controller.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace pelto {

namespace {

constexpr ThemeMode kThemes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
constexpr AppLanguage kLanguages[] = {AppLanguage::system, AppLanguage::english, AppLanguage::traditionalChinese};

QList<QPushButton *> segments(int count, QWidget *parent, QHBoxLayout *row) {
    auto *group = new QButtonGroup(parent);
    QList<QPushButton *> buttons;
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(parent);
        button->setCheckable(true);
        button->setProperty("segment", i == 0 ? "first" : i == count - 1 ? "last" : "middle");
        group->addButton(button);
        row->addWidget(button);
        buttons.append(button);
    }
    return buttons;
}

}  // namespace

AppearanceCard::AppearanceCard(ThemeModeController &theme, LanguageController &language, QWidget *parent)
    : QFrame(parent), theme_(theme), language_(language) {
    setObjectName(QStringLiteral("appearanceCard"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 14, 14, 14);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    themeLabel_ = new QLabel(this);
    languageLabel_ = new QLabel(this);
    auto *themeRow = new QHBoxLayout;
    auto *languageRow = new QHBoxLayout;
    themeRow->setSpacing(0);
    languageRow->setSpacing(0);
    themeSegments_ = segments(3, this, themeRow);
    languageSegments_ = segments(3, this, languageRow);
    grid->addWidget(themeLabel_, 0, 0, Qt::AlignVCenter);
    grid->addLayout(themeRow, 0, 1, Qt::AlignRight);
    grid->addWidget(languageLabel_, 1, 0, Qt::AlignVCenter);
    grid->addLayout(languageRow, 1, 1, Qt::AlignRight);
    grid->setColumnStretch(0, 1);

    for (int i = 0; i < 3; ++i) {
        connect(themeSegments_[i], &QPushButton::clicked, this, [this, i] { theme_.setThemeMode(kThemes[i]); });
        connect(languageSegments_[i], &QPushButton::clicked, this, [this, i] { language_.setLanguage(kLanguages[i]); });
    }
    connect(&theme_, &ThemeModeController::changed, this, &AppearanceCard::follow);
    connect(&language_, &LanguageController::changed, this, &AppearanceCard::follow);
    retranslate();
    follow();
}

void AppearanceCard::retranslate() {
    const AppLocalizations &texts = AppLocalizations::current();
    themeLabel_->setText(texts.appearanceTheme());
    languageLabel_->setText(texts.appearanceLanguage());
    const QStringList themes = {texts.appearanceSystem(), texts.appearanceLight(), texts.appearanceDark()};
    const QStringList languages = {texts.appearanceSystem(), texts.languageEnglish(),
                                   texts.languageTraditionalChinese()};
    for (int i = 0; i < 3; ++i) {
        themeSegments_[i]->setText(themes[i]);
        languageSegments_[i]->setText(languages[i]);
    }
}

void AppearanceCard::follow() {
    for (int i = 0; i < 3; ++i) {
        themeSegments_[i]->setChecked(kThemes[i] == theme_.state());
        languageSegments_[i]->setChecked(kLanguages[i] == language_.state());
    }
}

void AppearanceCard::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void AppearanceCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &s = AppTheme::current().scheme();
    AppTheme::paintContinuous(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, s.surfaceContainerLow,
                              s.outlineVariant);
}

}  // namespace pelto
