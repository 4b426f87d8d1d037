#include "features/chat/ui/usage_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "agent/llm/settings/ai_settings_controller.h"
#include "l10n/app_localizations.h"
#include "shared/models/app_language.h"
#include "shared/theme/tabular_text.h"
#include "shared/theme/usage_label_style.h"

namespace pelto {

namespace {

// The room left free on each side of the text.
constexpr int kSideRoom = 8;

TabularText usageText() { return TabularText(usageLabelStyle(AppTheme::current())); }

int lineHeight() { return int(std::ceil(QFontMetricsF(usageLabelStyle(AppTheme::current()).font).height())); }

}  // namespace

UsageLabel::UsageLabel(llm::AiSettingsController *settings, QWidget *parent) : QWidget(parent), settings_(settings) {
    // Narrower than the text when the row is crowded (the text is then cut), never wider.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (settings_)
        connect(settings_, &llm::AiSettingsController::changed, this, &UsageLabel::rebuild);
    rebuild();
}

void UsageLabel::setMessages(std::vector<ChatMessage> messages) {
    messages_ = std::move(messages);
    rebuild();
}

void UsageLabel::rebuild() {
    const AiSettings *settings = settings_ ? &settings_->settings() : nullptr;
    const AppLocalizations &texts = AppLocalizations::current();
    summary_ = replyUsageSummary(texts, intlLocale(texts), messages_, settings);
    // Written as rich text on purpose: a plain tooltip whose first line looks like markup is shown
    // as markup, and that line holds a model id an outside agent or provider chose.
    setToolTip(summary_ ? Qt::convertFromPlainText(summary_->tooltip, Qt::WhiteSpaceNoWrap) : QString());
    updateGeometry();
    update();
}

QString UsageLabel::label() const { return summary_ ? summary_->label : QString(); }

QString UsageLabel::shownText() const {
    if (!summary_)
        return {};
    return usageText().elided(summary_->label, width() - 2 * kSideRoom);
}

QSize UsageLabel::sizeHint() const {
    if (!summary_)
        return {0, 0};
    return {int(std::ceil(usageText().width(summary_->label))) + 2 * kSideRoom, lineHeight()};
}

QSize UsageLabel::minimumSizeHint() const {
    if (!summary_)
        return {0, 0};
    return {int(std::ceil(usageText().width(QString(QChar(0x2026))))) + 2 * kSideRoom, lineHeight()};
}

void UsageLabel::paintEvent(QPaintEvent *) {
    const QString shown = shownText();
    if (shown.isEmpty())
        return;
    const TabularText text = usageText();
    const QFontMetricsF metrics(text.font());
    QPainter painter(this);
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    text.draw(painter, QPointF(kSideRoom, baseline), shown);
}

}  // namespace pelto
