/*
 * Lays out, paints and drives one row by hand, without a QLayout. Hover events and application
 * focus changes set two flags, and reveal() turns them into one state, revealed_, that decides
 * whether the trailing view or the action button holds the end of the row. endWidth() reads that
 * state for both sizeHint() and layOut(), so measuring and placing agree. Mouse and key presses
 * end in the tap callback, which is copied before it runs.
 */
#include "features/chat/ui/session/session_row.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/slow_tooltip.h"
#include "shared/theme/app_icons.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

namespace {

constexpr int kPadding = 8;
constexpr int kRowGap = 10;
constexpr int kEndGap = 8;
constexpr qreal kInkRadius = 8;

}  // namespace

SessionRow::SessionRow(SessionRowParts parts, QWidget *parent)
    : QWidget(parent), glyph_(parts.glyph), leading_(parts.leading), title_(parts.title), trailing_(parts.trailing),
      onTap_(std::move(parts.onTap)), toolTip_(std::move(parts.toolTip)), hoverAction_(std::move(parts.hoverAction)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row becomes the parent, and so the owner, of each part given; null parts are skipped.
    // Being transparent for the mouse, a part lets a click on it reach the row beneath.
    for (QWidget *part : {leading_, title_, trailing_})
        if (part) {
            part->setParent(this);
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    if (onTap_) {
        setFocusPolicy(Qt::TabFocus);
        setProperty("focusRadius", kInkRadius);
        // Taken once, here: a later change of the title's accessible name does not reach the row.
        setAccessibleName(title_ ? title_->accessibleName() : QString());
    }
    if (hoverAction_) {
        action_ = new IconButton(hoverAction_->glyph, hoverAction_->toolTip, this, 16);
        action_->setObjectName(QStringLiteral("rowAction"));
        connect(action_, &IconButton::clicked, this, [this] {
            // The action may rebuild the section and with it this row: run a copy.
            if (const std::function<void()> run = hoverAction_->run)
                run();
        });
        // Focus moving in or out of the row reveals or hides the action.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            const bool inside = now && (now == this || isAncestorOf(now));
            if (inside != focusInside_) {
                focusInside_ = inside;
                reveal();
            }
        });
    }
    if (!toolTip_.isEmpty())
        tip_ = new SlowToolTip(this, [this] { return toolTip_; });
    reveal();
}

int SessionRow::endWidth() const {
    if (revealed_)
        return kAction;
    // isHidden() rather than !isVisible(): a child of a window not yet shown is not visible
    // either, and its width would be missing from the first size hint.
    return trailing_ && !trailing_->isHidden() ? trailing_->sizeHint().boundedTo(trailing_->maximumSize()).width() : 0;
}

// The height is the largest of 36, the title plus 16 and the trailing view plus 8: a title 24 high
// gives 40. The width is 44 plus the title, and 36 more while the 28 wide action shows.
QSize SessionRow::sizeHint() const {
    int height = kLeast;
    if (title_)
        height = std::max(height, title_->sizeHint().height() + 2 * kPadding);
    if (trailing_)
        height = std::max(height, trailing_->sizeHint().height() + kPadding);
    int width = kPadding + kBox + kRowGap + (title_ ? title_->sizeHint().width() : 0) + kPadding;
    if (const int end = endWidth())
        width += kEndGap + end;
    return {width, height};
}

QSize SessionRow::minimumSizeHint() const { return {kPadding * 2 + kBox, sizeHint().height()}; }

// revealed_ has to be set before layOut(), which reads it directly and through endWidth(). Without
// a hover action the trailing view stays, whatever the pointer or focus does.
void SessionRow::reveal() {
    const bool shown = hoverAction_.has_value() && (hovered_ || focusInside_);
    revealed_ = shown;
    if (trailing_)
        trailing_->setVisible(!shown);
    layOut();
    updateGeometry();
}

// Works inwards from the right edge and leaves the title what remains. In a row 300 by 36 with the
// action shown, the button starts at 264, 4; right then drops from 292 to 256, and the title runs
// from 36 with a width of 220. The title's width stops at 0 in a row too narrow for it.
void SessionRow::layOut() {
    const int h = height();
    const int end = endWidth();
    int right = width() - kPadding;
    if (action_) {
        // Hidden, the button keeps no room but stays in the tab order.
        action_->setGeometry(revealed_ ? QRect(right - kAction, (h - kAction) / 2, kAction, kAction)
                                       : QRect(right, h / 2, 0, 0));
    }
    if (trailing_ && !revealed_) {
        const QSize size = trailing_->sizeHint().boundedTo(trailing_->maximumSize());
        trailing_->setGeometry(right - size.width(), (h - size.height()) / 2, size.width(), size.height());
    }
    if (end > 0)
        right -= end + kEndGap;
    if (leading_) {
        const QSize size = leading_->sizeHint().boundedTo(QSize(kBox, kBox));
        leading_->setGeometry(kPadding + (kBox - size.width()) / 2, (h - size.height()) / 2, size.width(),
                              size.height());
    }
    if (title_) {
        const int left = kPadding + kBox + kRowGap;
        const int titleHeight = title_->sizeHint().height();
        title_->setGeometry(left, (h - titleHeight) / 2, std::max(0, right - left), titleHeight);
    }
}

void SessionRow::resizeEvent(QResizeEvent *event) {
    layOut();
    QWidget::resizeEvent(event);
}

bool SessionRow::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        reveal();
        update();
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        pressed_ = false;
        reveal();
        update();
        break;
    // With no QLayout here, a child whose size hint changed is placed again by this request.
    case QEvent::LayoutRequest:
        layOut();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SessionRow::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A row without a tap still tracks hover for its action but paints no background.
    if (onTap_ && (hovered_ || pressed_))
        AppTheme::paintContinuous(painter, QRectF(rect()), kInkRadius,
                                  pressed_ ? theme.interaction().highlight : theme.interaction().hover);
    if (!leading_ && glyph_) {
        const QRectF box(kPadding, (height() - kBox) / 2.0, kBox, kBox);
        AppIcons::paint(painter, box.adjusted(1, 1, -1, -1), glyph_, sessionSecondary(theme.scheme()));
    }
}

void SessionRow::mousePressEvent(QMouseEvent *event) {
    if (onTap_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The release counts as a tap if the press began here, no HoverLeave cleared pressed_ since, and
// the pointer is still inside. pressed_ is cleared before the callback runs, and the copy keeps
// the callable alive should the callback replace the row.
void SessionRow::mouseReleaseEvent(QMouseEvent *event) {
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        update();
        if (rect().contains(event->position().toPoint()))
            if (const std::function<void()> tap = onTap_)
                tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SessionRow::keyPressEvent(QKeyEvent *event) {
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        if (const std::function<void()> tap = onTap_)
            tap();
        return;
    }
    // Other keys, and every key on a row without a tap, go to QWidget, which passes on what it
    // does not use to the parent.
    QWidget::keyPressEvent(event);
}

}  // namespace pelto
