/*
 * Arranges small painted elements, such as icon buttons and labels, side by side in a row of fixed
 * height. setParts() takes over the elements, heightForWidth() gives them their rectangles, and
 * painting and mouse handling then use those rectangles, passing each element coordinates of its
 * own. Parts marked as a group share one opacity, which setGroupShown() fades in or out. The row
 * keeps the hovered and pressed parts as indexes, so they are reset whenever the parts are
 * replaced.
 */
#include "features/chat/ui/message/inline_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "shared/theme/app_icons.h"
#include "shared/theme/tabular_text.h"

namespace pelto {

namespace {
constexpr int kInlineGap = 2;
constexpr int kLabelIconGap = 6;
constexpr int kLabelSide = 6;
}  // namespace

IconButtonElement::IconButtonElement(char16_t glyph, QString toolTip, std::function<void()> action, int iconSize) {
    button_.glyph = glyph;
    button_.iconSize = iconSize;
    button_.toolTip = std::move(toolTip);
    button_.color = AppTheme::current().scheme().onSurfaceVariant;
    button_.action = std::move(action);
}

// Ignores the offered width and takes the button's natural size. It also sets the button's
// rectangle at the origin, so it has to run before paint().
int IconButtonElement::heightForWidth(int) {
    const QSize size = button_.naturalSize();
    button_.setRect(QRect(QPoint(0, 0), size));
    return size.height();
}

void IconButtonElement::paint(QPainter &painter, const QRect &) { button_.paint(painter); }

LabelElement::LabelElement(QString text, TextStyle style, char16_t glyph, QString toolTip)
    : text_(std::move(text)), style_(std::move(style)), glyph_(glyph), toolTip_(std::move(toolTip)) {}

// Each measure is rounded up, so a label given this width has room for its whole text. With a font
// 15.2 high and a text 40.3 wide, an icon label needs 12 + (16 + 6) + 41 = 75, and shownText()
// then has 41 left for the text.
int LabelElement::naturalWidth() const {
    const int icon = glyph_ ? int(std::ceil(QFontMetricsF(style_.font).height())) + kLabelIconGap : 0;
    return kLabelSide * 2 + icon + int(std::ceil(TabularText(style_).width(text_)));
}

// Depends on the width stored by the last heightForWidth() call.
QString LabelElement::shownText() const {
    const int icon = glyph_ ? int(std::ceil(QFontMetricsF(style_.font).height())) + kLabelIconGap : 0;
    return TabularText(style_).elided(text_, width_ - 2 * kLabelSide - icon);
}

int LabelElement::heightForWidth(int width) {
    width_ = width;
    return int(std::ceil(QFontMetricsF(style_.font).height()));
}

void LabelElement::paint(QPainter &painter, const QRect &) {
    const QFontMetricsF metrics(style_.font);
    qreal x = kLabelSide;
    if (glyph_) {
        const qreal side = metrics.height();
        AppIcons::paint(painter, QRectF(x, 0, side, side).adjusted(1, 1, -1, -1), glyph_, style_.color);
        x += side + kLabelIconGap;
    }
    // The text is placed by its baseline, one ascent below the top of the label.
    TabularText(style_).draw(painter, QPointF(x, metrics.ascent()), shownText());
}

QString LabelElement::toolTipAt(QPoint) const { return toolTip_; }

InlineRow::InlineRow(int height, Align align) : height_(height), align_(align) {
    fade_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, &fade_, [this](const QVariant &value) {
        opacity_ = value.toReal();
        requestRepaint();
    });
}

// Stopped first, so no fade step reaches the row while its members are being destroyed.
InlineRow::~InlineRow() { fade_.stop(); }

void InlineRow::setParts(std::vector<Part> parts) {
    parts_.clear();
    hovered_ = pressed_ = -1;
    for (Part &part : parts) {
        part.element->setHost(this);
        parts_.push_back({std::move(part.element), part.width, part.inGroup, part.shrinks, {}});
    }
    // No real width equals -1, so the next heightForWidth() places the new parts even if the row's
    // width has not changed.
    width_ = -1;
    requestLayout();
}

void InlineRow::setGroupShown(bool shown, bool animate) {
    // A repeated request is ignored once the fade has finished. While it still runs, the call goes
    // on, so a request without animation can jump straight to the end.
    if (shown == groupShown_ && fade_.state() != QAbstractAnimation::Running)
        return;
    groupShown_ = shown;
    const qreal target = shown ? 1 : 0;
    const int duration = animate ? AppTheme::movement(nullptr, kFadeMs) : 0;
    fade_.stop();
    if (duration <= 0) {
        opacity_ = target;
        requestRepaint();
        return;
    }
    fade_.setDuration(duration);
    // Starts from the opacity reached so far, so turning back halfway, say at 0.4, does not make
    // the group jump.
    fade_.setStartValue(opacity_);
    fade_.setEndValue(target);
    fade_.start();
}

// Parts that may shrink share the excess in proportion to their width. Widths of 100 (shrinking),
// 28 and 28 with two gaps of 2 total 160; in a row of 130 the excess is 30, so the first becomes
// 70 and the parts start at 0, 72 and 102.
void InlineRow::place() {
    int total = 0;
    int shrinkable = 0;
    for (const Placed &part : parts_) {
        total += part.width + kInlineGap;
        shrinkable += part.shrinks ? part.width : 0;
    }
    total = std::max(0, total - kInlineGap);
    const int excess = std::max(0, total - width_);
    // For end alignment the space won by shrinking is added back: in the 130 example, 130 - 160 +
    // 30 gives 0. If the parts cannot shrink enough, the row starts at 0 and runs over on the
    // right.
    int x = align_ == Align::end ? std::max(0, width_ - total + std::min(excess, shrinkable)) : 0;
    for (Placed &part : parts_) {
        int width = part.width;
        if (part.shrinks && shrinkable > 0)
            width = std::max(0, width - excess * part.width / shrinkable);
        // The element is asked for a width of at least 1, while its rectangle may keep the width
        // 0, which paint() skips.
        const int height = part.element->heightForWidth(std::max(1, width));
        part.rect = QRect(x, (height_ - height) / 2, width, height);
        x += width + kInlineGap;
    }
}

int InlineRow::heightForWidth(int width) {
    if (width != width_) {
        width_ = width;
        place();
    }
    return height_;
}

void InlineRow::paint(QPainter &painter, const QRect &clip) {
    for (Placed &part : parts_) {
        if (!part.rect.intersects(clip) || part.rect.width() <= 0)
            continue;
        const qreal opacity = part.inGroup ? opacity_ : 1;
        if (opacity <= 0)
            continue;
        painter.save();
        // Multiplied, so a painter that is already partly transparent keeps its own opacity as
        // well.
        painter.setOpacity(painter.opacity() * opacity);
        painter.translate(part.rect.topLeft());
        part.element->paint(painter, clip.translated(-part.rect.topLeft()));
        painter.restore();
    }
}

int InlineRow::partAt(QPoint point) const {
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].rect.contains(point))
            return int(i);
    return -1;
}

bool InlineRow::mousePress(QMouseEvent &event, QPoint point) {
    // Remembered so that the release goes to the same part, even if the pointer has left it by
    // then.
    pressed_ = partAt(point);
    return pressed_ >= 0 && parts_[std::size_t(pressed_)].element->mousePress(event, inPart(pressed_, point));
}

bool InlineRow::mouseMove(QMouseEvent &event, QPoint point) {
    const int under = partAt(point);
    // The part left behind is told before the new one gets the move, so two parts are not hovered
    // at once.
    if (under != hovered_ && hovered_ >= 0)
        parts_[std::size_t(hovered_)].element->mouseLeave();
    hovered_ = under;
    return under >= 0 && parts_[std::size_t(under)].element->mouseMove(event, inPart(under, point));
}

bool InlineRow::mouseRelease(QMouseEvent &event, QPoint point) {
    // Cleared before the call, so that no member has to be written after the action has run.
    const int pressed = std::exchange(pressed_, -1);
    // The action may replace the row's parts; nothing is read after it.
    return pressed >= 0 && parts_[std::size_t(pressed)].element->mouseRelease(event, inPart(pressed, point));
}

void InlineRow::mouseLeave() {
    if (hovered_ >= 0)
        parts_[std::size_t(hovered_)].element->mouseLeave();
    // Forgetting the press too means that a release after the pointer has left does nothing.
    hovered_ = pressed_ = -1;
}

std::optional<Qt::CursorShape> InlineRow::cursorAt(QPoint point) const {
    const int under = partAt(point);
    return under >= 0 ? parts_[std::size_t(under)].element->cursorAt(inPart(under, point)) : std::nullopt;
}

QString InlineRow::toolTipAt(QPoint point) const {
    const int under = partAt(point);
    return under >= 0 ? parts_[std::size_t(under)].element->toolTipAt(inPart(under, point)) : QString();
}

}  // namespace pelto
