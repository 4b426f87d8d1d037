#include "shared/theme/app_style.h"

#include "shared/theme/app_theme.h"
#include "shared/theme/focus_ring.h"
#include "shared/theme/x11_window_hints.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace pelto {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const {
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 500;
    case SH_ToolTip_FallAsleepDelay:
        return 1500;
    case SH_FocusFrame_AboveWidget:
    case SH_ItemView_ShowDecorationSelected:
        return 1;
    case SH_ComboBox_Popup:
        return 0;  // the menu opens below the field, not over it
    case SH_ComboBox_ListMouseTracking:
        return 1;  // the pointer moves the list's one current row, as the arrow keys do
    case SH_FocusFrame_Mask:
        return 0;  // the ring is antialiased and may curve inside the control's corners
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

namespace {

constexpr int kIndicatorSize = 18;

void paintCheckIndicator(const QStyleOption *option, QPainter *painter, bool radio) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &s = theme.scheme();
    const bool on = option->state & (QStyle::State_On | QStyle::State_NoChange);
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option->state & QStyle::State_Enabled))
        painter->setOpacity(0.38);
    const qreal radius = radio ? box.height() / 2 : 4;
    if (option->state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.interaction().hover);
        painter->drawRoundedRect(QRectF(option->rect), radius + 1, radius + 1);
    }
    if (radio) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(on ? s.primary : s.onSurfaceVariant, 2));
        painter->drawEllipse(box.adjusted(1, 1, -1, -1));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(s.primary);
            painter->drawEllipse(box.center(), 4, 4);
        }
    } else if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.primary);
        painter->drawRoundedRect(box, radius, radius);
        QPen mark(s.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        if (option->state & QStyle::State_NoChange) {
            painter->drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        } else {
            QPainterPath tick;
            tick.moveTo(c.x() - 4, c.y() + 0.5);
            tick.lineTo(c.x() - 1.2, c.y() + 3.2);
            tick.lineTo(c.x() + 4.2, c.y() - 3);
            painter->drawPath(tick);
        }
    } else {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(s.onSurfaceVariant, 2));
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter->restore();
}

}  // namespace

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicatorSize;
    case PM_FocusFrameHMargin:
    case PM_FocusFrameVMargin:
        // The ring stands 1 px clear of the control's edge.
        return AppTheme::current().interaction().focusRingWidth + 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const {
    switch (element) {
    case PE_IndicatorCheckBox:
        paintCheckIndicator(option, painter, false);
        return;
    case PE_IndicatorRadioButton:
        paintCheckIndicator(option, painter, true);
        return;
    case PE_FrameFocusRect:
        // Buttons show the focus with the app's ring instead of a dotted box around their text.
        if (qobject_cast<const QAbstractButton *>(widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const {
    if (element != CE_FocusFrame) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *frame = qobject_cast<const QFocusFrame *>(widget);
    const QWidget *control = frame ? frame->widget() : nullptr;
    if (!control)
        return;
    // The ring follows the control's visible outline, as far out as the frame's margin less half the
    // ring's width, so its radius grows by as much.
    const qreal width = AppTheme::current().interaction().focusRingWidth;
    const qreal out = pixelMetric(PM_FocusFrameHMargin, option, widget) - width / 2;
    const QRectF ring = QRectF(option->rect)
                            .marginsRemoved(QMarginsF(FocusRing::insetsFor(control)))
                            .adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal own = FocusRing::radiusFor(control);
    const qreal radius = AppTheme::isStadium(own) ? std::min(ring.width(), ring.height()) / 2 : own + out;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(AppTheme::current().interaction().focusRing, width));
    painter->drawRoundedRect(ring, radius, radius);
    painter->restore();
}

namespace {
std::optional<bool> gTranslucentOverride;
}  // namespace

bool AppStyle::translucentPopups() {
    if (gTranslucentOverride)
        return *gTranslucentOverride;
    // Asked once: a compositor that starts later only misses the soft edges until the next start.
    static const bool composited = X11WindowHints::compositorRunning();
    return composited;
}

void AppStyle::setTranslucentPopups(std::optional<bool> translucent) { gTranslucentOverride = translucent; }

namespace {

// The kind of pop-up window `widget` is, if it is one.
std::optional<X11WindowHints::PopupKind> popupKind(const QWidget *widget) {
    using Kind = X11WindowHints::PopupKind;
    if (widget->inherits("QMenu"))
        return Kind::popupMenu;
    if (widget->inherits("QComboBoxPrivateContainer"))
        return Kind::dropDownMenu;
    if (widget->inherits("QTipLabel"))
        return Kind::tooltip;
    return std::nullopt;
}

// The gap between a drop-down field's frame and its list, so the list's corners never cut into the
// frame's bottom side.
constexpr int kDropDownGap = 4;

// Moves an open drop-down list's window so that it starts `kDropDownGap` below the field, or ends
// that far above it when Qt opened it above for want of room below.
void placeDropDown(QWidget *window) {
    const auto *field = qobject_cast<const QComboBox *>(window->parentWidget());
    if (!field)
        return;
    const QRect body = window->geometry();
    const QPoint fieldTop = field->mapToGlobal(QPoint(0, 0));
    const int fieldBottom = fieldTop.y() + field->height();
    const int top =
        body.top() >= fieldBottom - 2 ? fieldBottom + kDropDownGap : fieldTop.y() - kDropDownGap - body.height();
    window->move(window->x(), window->y() + top - body.top());
}

}  // namespace

void AppStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    // A scroll area is a page, not a control: Tab reaches the controls in it and scrolls them into
    // view, while the page itself would be a Tab stop that shows nothing.
    if (qobject_cast<QScrollArea *>(widget))
        widget->setFocusPolicy(Qt::NoFocus);
    // Tooltips, menus and drop-down lists are windows of their own. Where the window system blends
    // translucent windows their corners are antialiased against what lies below; elsewhere the
    // style sheet squares them off, since a window mask can only cut jagged corners. The window
    // is exactly the pop-up's body: a compositor shadows each window as a whole, so a transparent
    // margin for a shadow of our own would show its shadow as a dark box around the pop-up.
    if (popupKind(widget)) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A tooltip's inner spacing is the style sheet's padding alone, not also the label's
            // own margin and indent.
            label->setMargin(0);
            label->setIndent(0);
        }
        if (translucentPopups())
            widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

bool AppStyle::eventFilter(QObject *watched, QEvent *event) {
    auto *window = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show) {
        if (const std::optional<X11WindowHints::PopupKind> kind = popupKind(window)) {
            // The window exists and is not yet mapped: the compositor reads its kind as it maps it.
            X11WindowHints::setPopupKind(window, *kind);
            if (*kind == X11WindowHints::PopupKind::dropDownMenu)
                placeDropDown(window);
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace pelto
