/*
 * Turns a chat's messages, model, agent and settings into ring figures, then draws them as a small
 * circular gauge with a tooltip and a click action. New inputs, a changed chat model or agent,
 * changed settings and a language change end in rebuild(), which recomputes the cached meter and
 * lines and derives tooltip, enabled state, size limit and animation from them. Painting reads
 * that cached result and the current theme, so a changed input has to pass through rebuild()
 * before it shows. The free functions hold the arithmetic and wording and need no widget.
 */
#include "features/chat/ui/context_button.h"

#include <QPainter>
#include <QTextDocument>
#include <QVariantAnimation>
#include <cmath>

#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_setup_texts.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kMeterButton = 28;
constexpr qreal kMeterRing = 16;
constexpr qreal kMeterStroke = 2.5;
constexpr int kMeterTurnMs = 1000;

}  // namespace

ContextMeter contextMeterOf(const MessageList &messages, const std::optional<ChatModel> &model,
                            const std::optional<QString> &agent, const std::optional<AiSettings> &settings) {
    // Figures built from scratch read the whole list, which suits a single call; the button keeps
    // its own figures instead.
    MessageFigures figures;
    figures.update(messages);
    return contextMeterOf(figures, model, agent, settings);
}

ContextMeter contextMeterOf(const MessageFigures &figures, const std::optional<ChatModel> &model,
                            const std::optional<QString> &agent, const std::optional<AiSettings> &settings) {
    ContextMeter meter;
    meter.agent = externalAgentFromId(agent);
    meter.tokens = figures.contextTokens();
    // An outside agent leaves summarizable at false, which later keeps the button disabled for its
    // chats. A reply that recorded no window gives limit 0.
    if (meter.agent) {
        meter.limit = figures.contextWindow().value_or(0);
    } else {
        meter.limit = settings ? settings->usingModel(model).compactAtTokens() : 0;
        meter.summarizable = figures.summarizable();
    }
    // The guard avoids dividing by zero and leaves fill at 0 without a limit. The clamp holds an
    // overfull context at a full ring: 250000 of 100000 gives 1.0, not 2.5.
    if (meter.limit >= 1)
        meter.fill = std::clamp(double(meter.tokens) / double(meter.limit), 0.0, 1.0);
    return meter;
}

QStringList contextMeterLines(const ChatSetupTexts &texts, const QLocale &locale, const ContextMeter &meter,
                              const std::optional<QString> &usageText, bool compacting) {
    QStringList lines;
    // The usage line, when present, must stay first and the context line directly after it:
    // rebuild() picks the accessible name by that position.
    if (usageText)
        lines << *usageText;
    lines << texts.contextAbout(formatTokens(locale, meter.tokens));
    if (!meter.agent) {
        lines << (meter.limit < 1 ? texts.summarizingOff() : texts.summarizedAt(formatTokens(locale, meter.limit)));
    } else {
        if (meter.limit > 0)
            lines << texts.modelReadsUpTo(formatTokens(locale, meter.limit));
        lines << texts.summarizesItself(externalAgentLabel(*meter.agent));
    }
    // A running summary takes precedence, so the tooltip does not invite a click while the button
    // is disabled.
    if (compacting)
        lines << texts.summarizingNow();
    else if (meter.summarizable)
        lines << texts.clickToSummarize();
    return lines;
}

QColor contextRingColour(const AppColorScheme &scheme, double fill) {
    // Tested from the highest band down, with each lower edge included: exactly 0.8 is already the
    // warning colour, exactly 0.95 the error colour.
    if (fill >= 0.95)
        return scheme.error;
    if (fill >= 0.8)
        return AppTheme::warning(scheme);
    return scheme.primary;
}

ContextButton::ContextButton(ChatController &chats, llm::AiSettingsController *settings, QWidget *parent)
    : QAbstractButton(parent), chats_(chats), settings_(settings), turn_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("contextButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setProperty("focusRadius", 8);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(kMeterTurnMs);
    // Loops until stopped; rebuild() starts and stops it. The animation itself just asks for
    // repaints, and paintEvent reads its current value.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&chats_, &ChatController::changed, this, &ContextButton::chatChanged);
    if (settings_)
        connect(settings_, &llm::AiSettingsController::changed, this, &ContextButton::rebuild);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (meter_.summarizable && inputs_.onCompact)
            inputs_.onCompact();
    });
    // The first rebuild() reads model_ and agent_, so they have to be filled before it runs.
    // Without a selected chat both are none.
    const ConversationPtr chat = chats_.state().selected();
    model_ = chat ? chat->model : std::nullopt;
    agent_ = chat ? chat->agent : std::nullopt;
    rebuild();
}

void ContextButton::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void ContextButton::chatChanged() {
    const ConversationPtr chat = chats_.state().selected();
    std::optional<ChatModel> model = chat ? chat->model : std::nullopt;
    std::optional<QString> agent = chat ? chat->agent : std::nullopt;
    // Message changes do not matter here: they arrive through setInputs().
    if (model == model_ && agent == agent_)
        return;
    model_ = std::move(model);
    agent_ = std::move(agent);
    rebuild();
}

void ContextButton::rebuild() {
    const std::optional<AiSettings> settings =
        settings_ ? std::optional<AiSettings>(settings_->settings()) : std::nullopt;
    // The running figures must be brought up to date first, as both the meter and the usage below
    // are taken from them.
    figures_.update(inputs_.messages);
    meter_ = contextMeterOf(figures_, model_, agent_, settings);
    // Priced from the same running figures, so a long chat's messages are read once for both.
    const AppLocalizations &appTexts = AppLocalizations::current();
    const std::optional<UsageSummary> usage =
        usageSummary(appTexts, intlLocale(appTexts), figures_.usage(settings ? &*settings : nullptr));
    const std::optional<QString> usageText = usage ? std::optional(usage->label) : std::nullopt;
    const ChatSetupTexts texts = ChatSetupTexts::current();
    lines_ = contextMeterLines(texts, intlLocale(appTexts), meter_, usageText, inputs_.compacting);
    // As rich text on purpose: a plain tooltip whose first line looks like markup is shown as
    // markup, and the usage line names a model that a provider chose.
    setToolTip(Qt::convertFromPlainText(tooltipText(), Qt::WhiteSpaceNoWrap));
    // Names the button by its context line: index 1 after a usage line, otherwise 0.
    setAccessibleName(lines_.value(usageText ? 1 : 0));
    setEnabled(meter_.summarizable && inputs_.onCompact && !inputs_.compacting);
    // Without messages it takes no room and draws nothing; whether it shows at all is the bar's.
    setMaximumSize(inputs_.messages.empty() ? QSize(0, 0) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Starting an animation that already runs does nothing in Qt, so a rebuild halfway through a
    // turn does not make the arc jump. When movement() gives no positive duration, the arc is
    // drawn standing still.
    if (spinning() && AppTheme::movement(this, kMeterTurnMs) > 0)
        turn_->start();
    else
        turn_->stop();
    // The size hint switches between nothing and 28 by 28 with the messages, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

bool ContextButton::spinning() const { return inputs_.compacting && !inputs_.messages.empty(); }

QColor ContextButton::ringColour() const { return contextRingColour(AppTheme::current().scheme(), meter_.fill); }

QSize ContextButton::sizeHint() const {
    if (inputs_.messages.empty())
        return {0, 0};
    return {kMeterButton, kMeterButton};
}

void ContextButton::changeEvent(QEvent *event) {
    // The tooltip lines and accessible name are stored as finished text and must be composed again
    // in the new language.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QAbstractButton::changeEvent(event);
}

void ContextButton::paintEvent(QPaintEvent *) {
    if (inputs_.messages.empty())
        return;
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    if (isEnabled() && (underMouse() || isDown()))
        AppTheme::paintContinuous(p, shape, 8, isDown() ? theme.interaction().highlight : theme.interaction().hover);
    if (hasFocus())
        AppTheme::paintContinuous(p, shape, 8, theme.interaction().focus);

    // A pen straddles its outline, so the ellipse is inset by half the stroke to keep the outer
    // edge at 16. In a 28 wide button it starts at 6 + 1.25 = 7.25 and is 13.5 wide.
    const qreal inset = kMeterStroke / 2;
    const QRectF ring(QPointF((width() - kMeterRing) / 2 + inset, (height() - kMeterRing) / 2 + inset),
                      QSizeF(kMeterRing - kMeterStroke, kMeterRing - kMeterStroke));
    const QColor track = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
    p.setPen(QPen(track, kMeterStroke, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    if (spinning()) {
        // Without a value: a quarter arc that turns once a second.
        const qreal turn = turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toReal() : 0.0;
        p.setPen(QPen(scheme.primary, kMeterStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 90 and subtracting the turn moves the arc clockwise from the top.
        p.drawArc(ring, int((90 - 360 * turn) * 16), int(-100 * 16));
        return;
    }
    if (meter_.fill <= 0)
        return;
    // Round caps would stick out beyond the ends of an arc; a full ring has no ends and is drawn
    // as an ellipse.
    p.setPen(QPen(ringColour(), kMeterStroke, Qt::SolidLine, meter_.fill >= 1 ? Qt::FlatCap : Qt::RoundCap));
    if (meter_.fill >= 1)
        p.drawEllipse(ring);
    else
        p.drawArc(ring, 90 * 16, -int(std::round(meter_.fill * 360 * 16)));
}

}  // namespace pelto
