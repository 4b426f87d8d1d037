#include "shared/theme/app_style.h"

#include "shared/theme/app_theme.h"
#include "shared/theme/focus_ring.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <optional>
#include <xcb/xcb.h>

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
    case SH_FocusFrame_Mask:
        return 0;  // the ring is antialiased and may curve inside the control's corners
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

namespace {

constexpr int kIndicatorSize = 18;
// The ring is 2 px wide, 1 px clear of the control's edge.
constexpr int kFocusMargin = 3;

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
        return kFocusMargin;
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
    // The ring follows the control's outline, 2 px further out, so its radius grows by 2 as well.
    const QRectF ring = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const qreal own = FocusRing::radiusFor(control);
    const qreal radius = AppTheme::isStadium(own) ? std::min(ring.width(), ring.height()) / 2 : own + 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(AppTheme::current().interaction().focusRing, 2));
    painter->drawRoundedRect(ring, radius, radius);
    painter->restore();
}

QMargins AppStyle::popupShadowMargins() { return AppTheme::raisedShadowMargins(true); }

QMargins AppStyle::tooltipShadowMargins() { return AppTheme::raisedShadowMargins(false); }

bool AppStyle::translucentPopups() {
    // Asked once: a compositor that starts later only misses the soft edges until the next start.
    static const bool composited = [] {
        const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        // A compositing manager owns the _NET_WM_CM_S<screen> selection while it runs.
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return false;
        const xcb_atom_t selection = atom->atom;
        free(atom);
        if (selection == XCB_ATOM_NONE)
            return false;
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        if (!owner)
            return false;
        const bool owned = owner->owner != XCB_WINDOW_NONE;
        free(owner);
        return owned;
    }();
    return composited;
}

namespace {

// The three kinds of pop-up window the style rounds, and how.
struct PopupLook {
    qreal radius;  // as the style sheet rounds the visible body
    QMargins shadow;
    bool lifted;
    // A tooltip's style sheet fill would cover its shadow's room too, so under a compositor the
    // style paints its body and the sheet leaves it transparent.
    bool paintsBody;
};

std::optional<PopupLook> popupLook(const QWidget *widget) {
    if (widget->inherits("QMenu") || widget->inherits("QComboBoxPrivateContainer"))
        return PopupLook{12, AppStyle::popupShadowMargins(), true, false};
    if (widget->inherits("QTipLabel"))
        return PopupLook{6, AppStyle::tooltipShadowMargins(), false, true};
    return std::nullopt;
}

}  // namespace

void AppStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    // Tooltips, menus and drop-down lists are windows of their own. Where the window system blends
    // translucent windows they get antialiased corners and a soft shadow; elsewhere a mask rounds them.
    if (const std::optional<PopupLook> look = popupLook(widget)) {
        if (translucentPopups()) {
            widget->setAttribute(Qt::WA_TranslucentBackground);
            // A tooltip sizes itself to its size hint, which then includes the shadow's room.
            if (look->paintsBody)
                widget->setContentsMargins(look->shadow);
        }
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

bool AppStyle::eventFilter(QObject *watched, QEvent *event) {
    auto *window = static_cast<QWidget *>(watched);
    const std::optional<PopupLook> look = popupLook(window);
    if (!look)
        return QProxyStyle::eventFilter(watched, event);
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        const QMargins m = look->shadow;
        if (event->type() == QEvent::Show) {
            if (window->inherits("QComboBoxPrivateContainer")) {
                // The list's window was sized to the list; grow it by the shadow's room around it.
                window->setContentsMargins(m);
                window->setGeometry(window->geometry().marginsAdded(m));
            } else {
                // Menus and tooltips carry the room in their style sheet margin: place the visible
                // body where the pop-up was asked to open.
                window->move(window->pos() - QPoint(m.left(), m.top()));
            }
        }
        if (event->type() == QEvent::Paint) {
            // The shadow goes first, into the transparent margin; the pop-up paints over it.
            QPainter painter(window);
            const QRectF body = QRectF(window->rect()).marginsRemoved(QMarginsF(m));
            const AppColorScheme &scheme = AppTheme::current().scheme();
            AppTheme::paintRaisedShadow(painter, body, look->radius, scheme, look->lifted);
            if (look->paintsBody)
                AppTheme::paintContinuous(painter, body, look->radius, scheme.inverseSurface);
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(window->rect()), look->radius, look->radius);
        window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace pelto
