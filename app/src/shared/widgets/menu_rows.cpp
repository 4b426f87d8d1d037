/*
 * Supplies richer menu rows, headings, notes and figures, and opens a menu under an anchor widget.
 * A MenuRow paints its look and only emits signals; addMenuRow ties those to a QWidgetAction, so
 * that pointer, keys and a direct trigger end in one handler that may close the menus and then
 * runs the callback. Painting works in left-to-right coordinates and mirrors the finished boxes,
 * while hit testing computes its own mirrored rectangle. The measuring methods and paintEvent
 * repeat the same paddings and must change together.
 */
#include "shared/widgets/menu_rows.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/tabular_text.h"
#include "shared/theme/usage_label_style.h"
#include "shared/widgets/balanced_text.h"

namespace pelto {

namespace {

constexpr int kSide = 10;
constexpr int kIcon = 18;
constexpr int kIconGap = 10;
constexpr int kLineHeight = 34;
constexpr int kCheck = 16;
constexpr int kButton = 24;
constexpr int kEndGap = 8;
constexpr int kLeastWidth = 156;

QFont titleFont() { return AppTheme::current().text(TextRole::bodyMedium).font; }
QFont smallFont() { return AppTheme::current().text(TextRole::bodySmall).font; }
QFont tagFont() { return AppTheme::current().text(TextRole::labelSmall).font; }

// Rounded up, so that a text given exactly this width is not elided for a missing fraction.
int textWidth(const QFont &font, const QString &text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The height of `text` wrapped at `width` in `font`.
int wrappedHeight(const QFont &font, const QString &text, int width) {
    // The 10000 is just ample height, so the result depends on the wrapping alone.
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

// Leaves 6 on both sides of the tag text inside its pill.
int tagWidth(const QString &tag) { return textWidth(tagFont(), tag) + 12; }

}  // namespace

namespace {

// A small line in Chinese wraps at punctuation or between words, not inside them.
void glueSubtitle(MenuRowLook &look) {
    if (look.subtitle)
        look.subtitle = BalancedText::wrappable(*look.subtitle, AppTheme::current().text(TextRole::bodySmall).font,
                                                look.subtitleMaxWidth);
}

}  // namespace

// Mouse tracking delivers moves without a pressed button, which the trailing button's hover state
// needs. A row that cannot be chosen takes no focus, so moving along the focus chain passes over
// it.
MenuRow::MenuRow(MenuRowLook look, QWidget *parent) : QWidget(parent), look_(std::move(look)) {
    glueSubtitle(look_);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setToolTip(look_.tooltip);
    setAccessibleName(look_.title);
    setFocusPolicy(look_.choosable ? Qt::StrongFocus : Qt::NoFocus);
}

// Repeats what the constructor derives from the look; a new look property that sets widget state
// has to be applied in both places. The size may change with the content, hence updateGeometry
// besides the repaint.
void MenuRow::setLook(MenuRowLook look) {
    look_ = std::move(look);
    glueSubtitle(look_);
    setFocusPolicy(look_.choosable ? Qt::StrongFocus : Qt::NoFocus);
    setToolTip(look_.tooltip);
    setAccessibleName(look_.title);
    updateGeometry();
    update();
}

int MenuRow::iconRoom() const { return look_.icon ? kIcon + kIconGap : 0; }

// Room the trailing parts need, each with its gap. A check mark and a button together take 8 + 16
// + 8 + 24 - 6 = 50.
int MenuRow::endRoom() const {
    int room = 0;
    if (look_.trailingText)
        room += kEndGap + int(std::ceil(TabularText(usageLabelStyle(AppTheme::current())).width(*look_.trailingText)));
    if (look_.checked)
        room += kEndGap + kCheck;
    if (look_.trailingButton)
        room += kEndGap + kButton - 6;  // the button's own margin stands in for part of the gap
    return room;
}

QSize MenuRow::sizeHint() const {
    int title = std::min(textWidth(titleFont(), look_.title), look_.titleMaxWidth);
    if (look_.tag)
        title += 6 + tagWidth(*look_.tag);
    int text = title;
    int height = kLineHeight;
    if (look_.subtitle) {
        // The subtitle is capped before its height is measured, because a narrower width can add
        // lines.
        const int sub = std::min(textWidth(smallFont(), *look_.subtitle), look_.subtitleMaxWidth);
        text = std::max(text, sub);
        // Above, between and below the two texts lie 8, 2 and 8. A title 20 high over a subtitle
        // 16 high makes 54.
        height = 8 + QFontMetrics(titleFont()).height() + 2 + wrappedHeight(smallFont(), *look_.subtitle, sub) + 8;
    }
    return {std::max(kLeastWidth, kSide + iconRoom() + text + endRoom() + kSide), std::max(height, kLineHeight)};
}

// Where the pointer hits the trailing button; it must match the box paintEvent draws. In a row 200
// wide it starts at 172, or at 4 from right to left. Without a button the rectangle is empty and
// contains no point, so callers need no check of their own.
QRect MenuRow::trailingButtonRect() const {
    if (!look_.trailingButton)
        return {};
    const int x = layoutDirection() == Qt::RightToLeft ? kSide - 6 : width() - kSide + 6 - kButton;
    return {x, (height() - kButton) / 2, kButton, kButton};
}

// Given in left-to-right coordinates, which paintEvent then mirrors. The top repeats the sum in
// sizeHint, and a row too narrow for any text gives a width of 0, not a negative one.
QRectF MenuRow::subtitleRect(int width) const {
    const int left = kSide + iconRoom();
    const int room = std::min(look_.subtitleMaxWidth, width - left - endRoom() - kSide);
    const int top = 8 + QFontMetrics(titleFont()).height() + 2;
    return QRectF(left, top, std::max(0, room), height() - top - 8);
}

void MenuRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    if (look_.choosable && (hovered_ || hasFocus()))
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, theme.interaction().highlight);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    // Lays out left to right and mirrors the boxes for a right-to-left menu.
    auto placed = [&](QRectF box) { return rtl ? QRectF(w - box.right(), box.y(), box.width(), box.height()) : box; };
    const int titleHeight = QFontMetrics(titleFont()).height();
    // With a subtitle the title moves to the top padding, otherwise it is centred. The icon and
    // the check mark stay level with the title line in both cases.
    const qreal titleTop = look_.subtitle ? 8 : (height() - titleHeight) / 2.0;
    const qreal iconTop = look_.subtitle ? titleTop + (titleHeight - kIcon) / 2.0 : (height() - kIcon) / 2.0;
    // The two flips cancel out: an icon already flipped that also follows the direction is drawn
    // unflipped in a right-to-left menu.
    if (look_.icon)
        AppIcons::paint(painter, placed(QRectF(kSide, iconTop, kIcon, kIcon)), look_.icon,
                        look_.iconColour.value_or(scheme.onSurfaceVariant),
                        look_.iconFlipped != (rtl && look_.iconFollowsDirection));

    // `end` is the right limit of what is still free; button, check mark and trailing text take
    // their share in that order. In a row 200 wide the button starts at 172 and leaves 170, and a
    // check mark then starts at 154 and leaves 146.
    qreal end = w - kSide;
    if (look_.trailingButton) {
        const QRectF button(w - kSide + 6 - kButton, (height() - kButton) / 2.0, kButton, kButton);
        if (overButton_)
            AppTheme::paintContinuous(painter, placed(button), 6, theme.interaction().hover);
        AppIcons::paint(painter, placed(button.adjusted(5, 5, -5, -5)), look_.trailingButton, scheme.onSurfaceVariant);
        // The button box has a margin of its own around the icon, so only 2 of the usual gap of 8
        // are added.
        end = button.left() - (kEndGap - 6);
    }
    if (look_.checked) {
        const QRectF check(end - kCheck, titleTop + (titleHeight - kCheck) / 2.0, kCheck, kCheck);
        AppIcons::paint(painter, placed(check), AppIcons::check, scheme.primary);
        end = check.left() - kEndGap;
    }
    if (look_.trailingText) {
        TextStyle style = usageLabelStyle(theme);
        if (!isEnabled())
            style.color = theme.interaction().disabledText;
        const TabularText line(style);
        const qreal textW = line.width(*look_.trailingText);
        const QFontMetricsF metrics(line.font());
        // The box is mirrored first and the text then drawn from its left edge, since the figures
        // themselves still run from left to right.
        const QRectF box = placed(QRectF(end - textW, titleTop, textW, titleHeight));
        line.draw(painter, QPointF(box.left(), box.center().y() + (metrics.ascent() - metrics.descent()) / 2.0),
                  *look_.trailingText);
        end -= textW + kEndGap;
    }

    const qreal left = kSide + iconRoom();
    // The tag's room is set aside before the title's, so in a narrow row the title is elided and
    // the tag stays whole.
    const qreal tagRoom = look_.tag ? 6 + tagWidth(*look_.tag) : 0;
    const qreal titleRoom = std::max<qreal>(0, std::min<qreal>(look_.titleMaxWidth, end - left - tagRoom));
    painter.setFont(titleFont());
    painter.setPen(isEnabled() ? scheme.onSurface : theme.interaction().disabledText);
    const QString title = QFontMetrics(titleFont()).elidedText(look_.title, Qt::ElideRight, int(titleRoom));
    // The tag follows the text as drawn, not the room reserved for it: with 120 of room and a
    // title 70 wide the pill starts 76 after the title's left edge.
    const qreal drawnTitle = std::min<qreal>(titleRoom, textWidth(titleFont(), title));
    painter.drawText(placed(QRectF(left, titleTop, titleRoom, titleHeight)),
                     Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), title);
    if (look_.tag) {
        const QRectF pill(left + drawnTitle + 6, titleTop + (titleHeight - 18) / 2.0, tagWidth(*look_.tag), 18);
        AppTheme::paintContinuous(painter, placed(pill), 6, scheme.surfaceContainerHighest);
        painter.setFont(tagFont());
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(placed(pill), Qt::AlignCenter, *look_.tag);
    }
    if (look_.subtitle) {
        painter.setFont(smallFont());
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(placed(subtitleRect(w)), Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         *look_.subtitle);
    }
}

void MenuRow::mouseMoveEvent(QMouseEvent *event) {
    const bool over = trailingButtonRect().contains(event->position().toPoint());
    // Acts only when the pointer crosses the button's edge, which spares a repaint and a new
    // tooltip on other moves.
    if (over != overButton_) {
        overButton_ = over;
        setToolTip(over ? look_.trailingButtonTooltip : look_.tooltip);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void MenuRow::mouseReleaseEvent(QMouseEvent *event) {
    // The choice falls on release, and only inside the row. A row that cannot be chosen ignores
    // its trailing button as well.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !look_.choosable)
        return;
    if (trailingButtonRect().contains(event->position().toPoint()))
        emit trailingPressed();
    else
        emit picked();
}

// Return, Enter and Space end here even when the row cannot be chosen, so they do not travel on to
// the menu. Up and Down walk the focus chain; other keys take the default path, by which Escape
// can reach the menu.
void MenuRow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (look_.choosable)
            emit picked();
        return;
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void MenuRow::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

// Moves stop once the pointer is outside, so the button's hover state and tooltip have to be reset
// here or they would stay.
void MenuRow::leaveEvent(QEvent *event) {
    hovered_ = false;
    overButton_ = false;
    setToolTip(look_.tooltip);
    update();
    QWidget::leaveEvent(event);
}

// The highlight also depends on focus, so gaining or losing it needs a repaint.
void MenuRow::focusInEvent(QFocusEvent *event) {
    update();
    QWidget::focusInEvent(event);
}

void MenuRow::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

bool MenuRow::event(QEvent *event) {
    // The menu would take a press on a widget row for its own and close; the row answers it.
    if (event->type() == QEvent::MouseButtonPress) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

namespace {

// Closes the menu and every menu that opened it.
void closeMenus(QMenu *menu) {
    // Goes up the parent chain and passes over widgets that are no menus, so a submenu takes down
    // the menus it is parented to.
    for (QWidget *at = menu; at; at = at->parentWidget())
        if (auto *owner = qobject_cast<QMenu *>(at))
            owner->close();
}

}  // namespace

// Adds a row whose choice runs `onPicked`. With `closes` false the menu stays open after the
// choice. The trailing button runs `onTrailing` and closes the menus whatever `closes` says.
// Either callback may be empty.
QWidgetAction *addMenuRow(QMenu &menu, MenuRowLook look, std::function<void()> onPicked, bool closes,
                          std::function<void()> onTrailing) {
    auto *action = new QWidgetAction(&menu);
    auto *row = new MenuRow(std::move(look), &menu);
    action->setDefaultWidget(row);
    // The look was moved into the row, so its values are read back from there.
    action->setText(row->look().title);
    action->setEnabled(row->look().choosable);
    // Readers of the menu's actions see the mark too.
    action->setCheckable(row->look().checked);
    action->setChecked(row->look().checked);
    QMenu *owner = &menu;
    // A click, a key or the action's own trigger all choose the row the same way.
    QObject::connect(row, &MenuRow::picked, action, &QAction::trigger);
    // The menu is the context object, so the connection ends with it and `owner` cannot dangle
    // inside the handler.
    QObject::connect(action, &QAction::triggered, &menu, [owner, closes, run = std::move(onPicked)] {
        // The menu closes first, so that what the choice opens (a dialog, another menu) comes after it.
        if (closes)
            closeMenus(owner);
        if (run)
            run();
    });
    QObject::connect(row, &MenuRow::trailingPressed, &menu, [owner, run = std::move(onTrailing)] {
        closeMenus(owner);
        if (run)
            run();
    });
    menu.addAction(action);
    return action;
}

namespace {

// The label is no MenuRow, so the arrow key handling that looks for rows does not stop at it.
QWidgetAction *addNoteLabel(QMenu &menu, const QString &text) {
    auto *label = new QLabel(text, &menu);
    label->setFont(AppTheme::current().text(TextRole::bodySmall).font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().scheme().onSurfaceVariant);
    label->setPalette(palette);
    label->setContentsMargins(kSide, 8, kSide, 8);
    label->setFocusPolicy(Qt::NoFocus);
    return addMenuView(menu, label);
}

}  // namespace

MenuHeading::MenuHeading(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text)) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text_);
}

QSize MenuHeading::sizeHint() const {
    const QFontMetrics metrics(AppTheme::current().text(TextRole::labelSmall).font);
    // The 8 above and 4 below are the same insets paintEvent takes off the rectangle.
    return {kSide + metrics.horizontalAdvance(text_) + kSide, 8 + metrics.height() + 4};
}

void MenuHeading::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(AppTheme::current().text(TextRole::labelSmall).font);
    painter.setPen(AppTheme::current().scheme().onSurfaceVariant);
    painter.drawText(rect().adjusted(kSide, 8, -kSide, -4), Qt::AlignVCenter | Qt::AlignLeading, text_);
}

// The heading is created without a parent, as addMenuView gives it one.
QWidgetAction *addMenuHeading(QMenu &menu, const QString &text) { return addMenuView(menu, new MenuHeading(text)); }

QWidgetAction *addMenuNote(QMenu &menu, const QString &text) { return addNoteLabel(menu, text); }

namespace {

// Padded 12 at the sides, 8 above and 6 below.
class MenuFigures : public QWidget {
public:
    MenuFigures(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(text);
    }

    QSize sizeHint() const override {
        const TabularText line(usageLabelStyle(AppTheme::current()));
        // Twice the side padding of 12, then the padding above and below; rounding up keeps the
        // drawn line from being elided.
        return {int(std::ceil(line.width(text_))) + 24, int(std::ceil(QFontMetricsF(line.font()).height())) + 8 + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const TabularText line(usageLabelStyle(AppTheme::current()));
        line.draw(painter, QPointF(12, 8 + QFontMetricsF(line.font()).ascent()), line.elided(text_, width() - 24));
    }

private:
    QString text_;
};

}  // namespace

QWidgetAction *addMenuFigures(QMenu &menu, const QString &text) {
    QWidgetAction *action = addMenuView(menu, new MenuFigures(text, &menu));
    // The figures are painted, not set as a label, so the action carries the text for code that
    // reads the menu's actions. Disabling it keeps the line from being chosen.
    action->setText(text);
    action->setEnabled(false);
    return action;
}

// Takes over any widget as a menu line: the view is moved under the menu and the action then owns
// it as its default widget, so callers must not delete it.
QWidgetAction *addMenuView(QMenu &menu, QWidget *view) {
    auto *action = new QWidgetAction(&menu);
    view->setParent(&menu);
    action->setDefaultWidget(view);
    menu.addAction(action);
    return action;
}

namespace {

// Up or Down in a menu whose rows hold no focus yet moves into its first or last row, as the keys
// do among a menu's own items.
class RowKeys : public QObject {
public:
    // Owned by the menu it watches, so the filter goes away together with it.
    explicit RowKeys(QMenu *menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *menu = static_cast<QMenu *>(watched);
        // Once a child holds the focus the filter stands back, and the focused row handles the
        // arrow keys itself.
        if ((key != Qt::Key_Down && key != Qt::Key_Up) || menu->focusWidget())
            return false;
        // Only direct children count, as the rows of a submenu belong to that submenu. Hidden rows
        // are dropped so that focus does not land on one that cannot be seen.
        QList<MenuRow *> rows = menu->findChildren<MenuRow *>(Qt::FindDirectChildrenOnly);
        rows.removeIf([](const MenuRow *row) { return row->isHidden(); });
        if (rows.isEmpty())
            return false;
        (key == Qt::Key_Down ? rows.front() : rows.back())->setFocus(Qt::TabFocusReason);
        // Consuming the key keeps the menu from also moving its own active item.
        return true;
    }
};

}  // namespace

void popUpBelow(QMenu &menu, const QWidget &anchor, int gap) {
    if (!menu.findChild<RowKeys *>(QString(), Qt::FindDirectChildrenOnly))
        new RowKeys(&menu);
    const bool rtl = anchor.layoutDirection() == Qt::RightToLeft;
    // The menu takes the anchor's direction before it opens, so its rows mirror along with the
    // anchor.
    menu.setLayoutDirection(anchor.layoutDirection());
    // For an anchor 30 high and a gap of 4 the menu opens at y 34 in the anchor's coordinates,
    // with x at 0 or, from right to left, at the anchor's width.
    menu.popup(anchor.mapToGlobal(QPoint(rtl ? anchor.width() : 0, anchor.height() + gap)));
}

}  // namespace pelto
