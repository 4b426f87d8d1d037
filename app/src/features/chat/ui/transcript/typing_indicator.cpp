/*
 * Lays out and paints one line of agent activity: a mark, a label and a smaller text with the time
 * shown and a detail. The clock drives it: a tick repaints the moving parts, while a new second
 * asks for layout, since the time's text may change width. heightForWidth stores the rectangles
 * that paint and toolTipAt read, so it has to run before either is of use and again after a change
 * of text.
 */
#include "features/chat/ui/transcript/typing_indicator.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "features/chat/ui/transcript/reasoning_view.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/tabular_text.h"

namespace pelto {

namespace {
constexpr int kMarkGap = 10;
constexpr int kExtrasGap = 8;
constexpr double kShimmerCycle = 2.4;

// Measuring and painting both take this style, so the reserved width matches what is drawn.
// Tabular figures keep the text from shifting as digits change.
TextStyle activityExtrasStyle() {
    const ThemeData &theme = AppTheme::current();
    TextStyle style = theme.text(TextRole::bodySmall);
    style.color = withAlpha(theme.scheme().onSurfaceVariant, 0.7);
    style.tabularFigures = true;
    return style;
}
}  // namespace

QString activityExtras(qint64 shownSeconds, const QString &detail) {
    QStringList parts;
    // The time first appears at 3 seconds; at 2 with an empty detail the result is empty and
    // layout reserves no room for it.
    if (shownSeconds > 2)
        parts.append(formatDuration(std::chrono::seconds(shownSeconds)));
    if (!detail.isEmpty())
        parts.append(detail);
    return parts.join(QStringLiteral(" · "));
}

TypingIndicator::TypingIndicator(QString label, QString detail, AgentActivity activity)
    : labelText_(std::move(label)), detail_(std::move(detail)), activity_(activity),
      clock_(std::make_unique<ActivityClock>()) {
    styleLabel();
    QObject::connect(clock_.get(), &ActivityClock::ticked, clock_.get(), [this] {
        if (!clock_->reduceMotion())
            requestRepaint();
    });
    // Not held back by reduced motion: the seconds go on counting while the animation stands
    // still.
    QObject::connect(clock_.get(), &ActivityClock::secondChanged, clock_.get(), [this] { requestLayout(); });
    setReduceMotion(AppTheme::reduceMotion());
}

TypingIndicator::~TypingIndicator() { clock_->stop(); }

// Builds a new label element from labelText_ and activity_, so both must be set before the call.
void TypingIndicator::styleLabel() {
    const ThemeData &theme = AppTheme::current();
    const TextStyle &body = theme.text(TextRole::bodyMedium);
    const int lines = activity_ == AgentActivity::retrying ? 4 : 2;
    label_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{body.font, theme.scheme().onSurfaceVariant, 0, lines, false}, labelText_);
    label_->setHost(this);
}

void TypingIndicator::update(QString label, QString detail, AgentActivity activity) {
    // Compared before activity_ is overwritten. Only a move into or out of retrying changes the
    // label's line limit; otherwise the element is kept and just gets new text.
    const bool restyle = (activity == AgentActivity::retrying) != (activity_ == AgentActivity::retrying);
    labelText_ = std::move(label);
    detail_ = std::move(detail);
    activity_ = activity;
    if (restyle)
        styleLabel();
    else
        label_->setText(labelText_);
    requestLayout();
}

void TypingIndicator::setReduceMotion(bool reduce) {
    clock_->setReduceMotion(reduce);
    requestRepaint();
}

bool TypingIndicator::shimmers() const {
    return !clock_->reduceMotion() && (activity_ == AgentActivity::thinking || activity_ == AgentActivity::working);
}

QString TypingIndicator::extras() const { return activityExtras(clock_->shownSeconds(), detail_); }

int TypingIndicator::heightForWidth(int width) {
    const TabularText tabular(activityExtrasStyle());
    const QString extrasText = extras();
    const int extrasWidth = extrasText.isEmpty() ? 0 : int(std::ceil(tabular.width(extrasText))) + kExtrasGap;
    const int labelLeft = kMarkSize + kMarkGap;
    const int natural =
        QFontMetrics(AppTheme::current().text(TextRole::bodyMedium).font).horizontalAdvance(labelText_) + 1;
    // The extras keep their full width and the label gives way. With a width of 300, a label
    // starting at 30 and extras of 60 plus the gap of 8, the label gets at most 202 pixels, and
    // never less than 1.
    const int labelWidth = std::max(1, std::min(natural, width - labelLeft - extrasWidth));
    const int labelHeight = label_->heightForWidth(labelWidth);
    const int height = std::max(kMarkSize, labelHeight);
    markRect_ = QRect(0, (height - kMarkSize) / 2, kMarkSize, kMarkSize);
    labelRect_ = QRect(labelLeft, (height - labelHeight) / 2, labelWidth, labelHeight);
    const int lineHeight = QFontMetrics(activityExtrasStyle().font).height();
    // QRect::right() is the last pixel inside the rectangle, hence the 1 added before the gap.
    extrasRect_ = extrasText.isEmpty() ? QRect()
                                       : QRect(labelRect_.right() + 1 + kExtrasGap, labelRect_.top(),
                                               extrasWidth - kExtrasGap, lineHeight);
    return height;
}

void TypingIndicator::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const bool still = clock_->reduceMotion();
    ActivityMark::paint(painter, markRect_, activity_, clock_->elapsed(), still, theme);
    if (shimmers()) {
        const double phase = std::fmod(clock_->elapsed().count(), kShimmerCycle) / kShimmerCycle;
        // The highlight's centre runs from -1 to 2 twice per cycle, so it enters and leaves beyond
        // the label's edges. At 0.6 elapsed the phase is 0.25 and c is 0.5: the band peaks
        // mid-label and fades out at 0.2 and 0.8.
        const double c = std::fmod(2 * phase, 1.0) * 3 - 1;
        QLinearGradient gradient(0, 0, labelRect_.width(), 0);
        const QColor muted = theme.scheme().onSurfaceVariant;
        gradient.setColorAt(0, muted);
        // The order of the stops matters: setColorAt replaces a stop at the same position. With c
        // at -1 all three clamp to 0 and the muted one, set last, wins, so no highlight sticks to
        // the edge.
        gradient.setColorAt(std::clamp(c - 0.3, 0.0, 1.0), muted);
        gradient.setColorAt(std::clamp(c, 0.0, 1.0), theme.scheme().onSurface);
        gradient.setColorAt(std::clamp(c + 0.3, 0.0, 1.0), muted);
        gradient.setColorAt(1, muted);
        label_->setBrush(gradient);
    } else {
        label_->setBrush(QBrush());
    }
    painter.save();
    painter.translate(labelRect_.topLeft());
    // The painter's origin is now the label's corner, so the clip moves with it; the gradient,
    // starting at 0, relies on the same origin.
    label_->paint(painter, clip.translated(-labelRect_.topLeft()));
    painter.restore();
    if (!extrasRect_.isEmpty()) {
        // On the label's first baseline, though its type is smaller.
        const qreal baseline =
            labelRect_.top() + QFontMetricsF(AppTheme::current().text(TextRole::bodyMedium).font).ascent();
        TabularText(activityExtrasStyle()).draw(painter, QPointF(extrasRect_.left(), baseline), extras());
    }
}

// Only a retrying label has a tooltip, with its whole text even where the line limit cuts it.
QString TypingIndicator::toolTipAt(QPoint point) const {
    return activity_ == AgentActivity::retrying && labelRect_.contains(point) ? labelText_ : QString();
}

}  // namespace pelto
