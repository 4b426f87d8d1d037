/*
 * Draws the inspector's top bar: the open panel's name, a tab for each panel that fits, and a menu
 * holding the rest and the command to hide the inspector. The constructor takes the items, and
 * each change of width splits them anew into tabs and menu rows. Clicks, menu rows and arrow keys
 * all end in an item's onToggle, which lies with the caller. Two static values outlive a single
 * bar: the panel whose tab should get the focus and the panel that was open last, so a newly built
 * bar can carry on focus and animation.
 */
#include "app/home/inspector_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidgetAction>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/menu_rows.h"

namespace pelto {

std::optional<InspectorPanel> InspectorBar::pendingFocus;
std::optional<InspectorPanel> InspectorBar::lastOpen;

namespace {

// The group divider between the panels of the chat and the devices.
class GroupDivider : public QWidget {
public:
    explicit GroupDivider(QWidget *parent) : QWidget(parent) { setFixedSize(5, 16); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // One pixel wide in the middle of five, which leaves 2 px free on each side.
        painter.fillRect(QRectF(2, 0, 1, height()), AppTheme::current().scheme().outlineVariant);
    }
};

// The open panel's name on one line, cut with an ellipsis where the tabs need the room.
class BarLabel : public QWidget {
public:
    BarLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
        // Ignored drops the text's width as a hint, so the label takes what the tabs leave. The
        // tooltip still gives the full name when it is cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const ThemeData &theme = AppTheme::current();
        QFont font = theme.text(TextRole::titleSmall).font;
        font.setWeight(QFont::Weight(AppTheme::textWeight(600, font.pixelSize())));
        QPainter painter(this);
        painter.setFont(font);
        painter.setPen(theme.scheme().onSurface);
        const QString shown = QFontMetrics(font).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString text_;
};

}  // namespace

// Builds one tab from a snapshot of its item; open_ is not updated on a click, so a changed state
// shows when the tab is built again. The fade depends on lastOpen still naming the panel that was
// open before: going from Session to Files, the Files tab fills and the Session tab empties.
InspectorTabButton::InspectorTabButton(const PanelItem &item, QWidget *parent)
    : QAbstractButton(parent), glyph_(item.open && item.selectedIcon ? *item.selectedIcon : item.icon),
      open_(item.open), fill_(item.open ? 1 : 0) {
    // A tab that just opened fills in, and the one that was open empties, over 160 ms.
    const bool changed = item.id && (item.open ? InspectorBar::lastOpen != item.id : InspectorBar::lastOpen == item.id);
    // Where movement gives 0 the tab keeps the final fill set by the initialiser.
    if (changed && AppTheme::movement(parent, 160) > 0) {
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(AppTheme::movement(parent, 160));
        fade_->setEasingCurve(QEasingCurve::OutCubic);
        fade_->setStartValue(item.open ? 0.0 : 1.0);
        fade_->setEndValue(item.open ? 1.0 : 0.0);
        // The initialiser set the end state, so the fill goes back to the start value to keep the
        // first paint from flashing it.
        fill_ = fade_->startValue().toReal();
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            fill_ = value.toReal();
            update();
        });
        fade_->start();
    }
    // tabFor finds a tab by this name.
    setObjectName(item.id ? inspectorPanelName(*item.id) : QString());
    setFixedSize(32, 32);
    setToolTip(item.tooltip);
    setAccessibleName(item.label);
    setCheckable(true);
    setChecked(item.open);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A tap on the open panel's tab does nothing.
    std::function<void()> toggle = item.onToggle;
    connect(this, &QAbstractButton::clicked, this, [this, toggle] {
        // A click on a checkable button has already flipped its checked state. It is put back, so
        // the mark follows the item and not the click.
        setChecked(open_);
        if (!open_ && toggle)
            toggle();
    });
}

void InspectorTabButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // The open tab has its own fill and takes no hover or press background.
    if (!open_ && (hovered_ || isDown()))
        AppTheme::paintContinuous(painter, QRectF(rect()), 8,
                                  isDown() ? theme.interaction().highlight : theme.interaction().hover);
    // The tint's opacity follows the fade: 0.12 when full, 0.06 halfway.
    if (fill_ > 0)
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, withAlpha(scheme.primary, 0.12 * fill_));
    AppIcons::paint(painter, QRectF(7, 7, 18, 18), glyph_, open_ ? scheme.primary : scheme.onSurfaceVariant);
}

void InspectorTabButton::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void InspectorTabButton::leaveEvent(QEvent *) {
    hovered_ = false;
    update();
}

// Sets up everything but the tabs. How many fit depends on the width, so they are made in
// resizeEvent through rebuildTabs.
InspectorBar::InspectorBar(std::vector<PanelItem> items, std::function<void()> onClose, QWidget *parent)
    : WindowDragArea(parent), items_(std::move(items)), onClose_(std::move(onClose)), tabs_(new QWidget(this)),
      tabRow_(new QHBoxLayout(tabs_)),
      more_(new IconButton(AppIcons::more, AppLocalizations::current().inspectorMore(), this, 18)) {
    setObjectName(QStringLiteral("InspectorBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 10, 0);
    row->setSpacing(0);
    // The first open item names the bar; with none open the label stays empty.
    for (const PanelItem &item : items_)
        if (item.open) {
            labelText_ = item.label;
            break;
        }
    label_ = new BarLabel(labelText_, this);
    tabRow_->setContentsMargins(0, 0, 0, 0);
    tabRow_->setSpacing(2);
    tabs_->setAccessibleName(AppLocalizations::current().inspectorTabsGroup());
    // The group listens for keys like each tab does, so the arrows also work when the event
    // reaches the container.
    tabs_->installEventFilter(this);
    more_->setObjectName(QStringLiteral("more"));
    more_->setFixedSize(32, 32);
    more_->setCheckable(true);
    connect(more_, &IconButton::clicked, this, [this] {
        QMenu *menu = buildMenu();
        // Set outright, since the click itself toggles a checkable button; the mark stays until
        // the menu hides.
        more_->setChecked(true);
        connect(menu, &QMenu::aboutToHide, more_, [this] { more_->setChecked(false); });
        // Its end lines up with the button's, as the button sits at the window's edge.
        menu->popup(more_->mapToGlobal(QPoint(more_->width() - menu->sizeHint().width(), more_->height() + 4)));
    });
    // The label alone stretches, which pushes the tabs and the menu button to the far edge.
    row->addWidget(label_, 1);
    row->addWidget(tabs_);
    row->addSpacing(2);
    row->addWidget(more_);
}

QString InspectorBar::label() const { return labelText_; }

void InspectorBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().scheme().surface);
}

void InspectorBar::resizeEvent(QResizeEvent *event) {
    WindowDragArea::resizeEvent(event);
    // A change of height alone leaves the fit as it is, and the tabs with their focus and running
    // fades are kept.
    if (fittedWidth_ != width())
        rebuildTabs();
}

// Finds only panels that have a tab at the current width; one that moved into the menu gives null.
InspectorTabButton *InspectorBar::tabFor(InspectorPanel panel) const {
    for (InspectorTabButton *button : buttons_)
        if (button->objectName() == inspectorPanelName(panel))
            return button;
    return nullptr;
}

// Replaces all tabs with those that fit the current width. The indexes in fit_ point into items_,
// and buildMenu later uses the other half of the same split.
void InspectorBar::rebuildTabs() {
    fittedWidth_ = width();
    fit_ = fitInspectorTabs(items_, width());
    // Deleting a layout item does not delete its widget, so both go here, dividers included. The
    // pointers in buttons_ are stale from here until the clear below.
    while (QLayoutItem *item = tabRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    buttons_.clear();
    std::optional<InspectorPanel> previous;
    bool first = true;
    for (int index : fit_.buttons) {
        const PanelItem &item = items_[std::size_t(index)];
        // A divider where the device panels begin after the chat's.
        if (item.id && inSecondGroup(*item.id) && !first && (!previous || !inSecondGroup(*previous)))
            tabRow_->addWidget(new GroupDivider(tabs_));
        auto *button = new InspectorTabButton(item, tabs_);
        button->installEventFilter(this);
        tabRow_->addWidget(button);
        buttons_.push_back(button);
        previous = item.id;
        first = false;
        if (item.id && pendingFocus == item.id) {
            pendingFocus.reset();
            // The focus waits for the next event loop pass, when the new tab is in place. A
            // further rebuild may delete the tab before then, which the guarded pointer and the
            // timer's context both allow for.
            QPointer<InspectorTabButton> focused(button);
            QTimer::singleShot(0, button, [focused] {
                if (focused)
                    focused->setFocus(Qt::TabFocusReason);
            });
        }
    }
    // Only after the tabs are built, as their constructors compare with the old value. On a mere
    // resize old and new are the same, so nothing fades.
    lastOpen.reset();
    for (const PanelItem &item : items_)
        if (item.open)
            lastOpen = item.id;
}

QMenu *InspectorBar::buildMenu() {
    auto *menu = new QMenu(this);
    // Each press of the button builds a new menu, so a closed one deletes itself instead of piling
    // up under the bar.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int index : fit_.more) {
        const PanelItem &item = items_[std::size_t(index)];
        MenuRowLook look;
        look.icon = item.open && item.selectedIcon ? *item.selectedIcon : item.icon;
        look.title = item.label;
        // The open panel is marked at the end and cannot be chosen again.
        look.checked = item.open;
        look.choosable = !item.open;
        // The open panel's row gets an empty function, because its toggle would close the panel.
        QWidgetAction *action = addMenuRow(*menu, look, item.open ? std::function<void()>() : item.onToggle);
        action->setObjectName(item.id ? inspectorPanelName(*item.id) : QString());
    }
    if (!fit_.more.empty())
        menu->addSeparator();
    MenuRowLook hideLook;
    hideLook.icon = AppIcons::close;
    hideLook.title = AppLocalizations::current().hideInspector();
    // Only the first key combination is shown; with none bound the row has no trailing text.
    const std::vector<ShortcutKeys> keys = keysFor(AppShortcut::toggleInspector);
    const QKeySequence shortcut = keys.empty() ? QKeySequence() : QKeySequence(keys.front().combination());
    hideLook.trailingText = shortcut.toString(QKeySequence::NativeText);
    QWidgetAction *hide = addMenuRow(*menu, hideLook, onClose_);
    hide->setObjectName(QStringLiteral("hideInspector"));
    hide->setShortcut(shortcut);
    return menu;
}

// Moves the selection like a tab list, through all items in order, including those that sit in the
// menu. Returns false for keys it does not use, so they go on to the normal handling.
bool InspectorBar::moveByKey(int key) {
    const int n = int(items_.size());
    if (n == 0)
        return false;
    // With no panel open, counting starts at the first item, so the forward arrow goes to the
    // second.
    int position = 0;
    for (int i = 0; i < n; ++i)
        if (items_[std::size_t(i)].open) {
            position = i;
            break;
        }
    // The arrows follow what is seen: in a right-to-left layout the next tab lies to the left.
    // Both directions wrap, and adding n keeps the remainder from going negative: with 5 items,
    // back from 0 is (0 + 4) % 5 = 4.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target;
    if (key == (rtl ? Qt::Key_Left : Qt::Key_Right))
        target = (position + 1) % n;
    else if (key == (rtl ? Qt::Key_Right : Qt::Key_Left))
        target = (position + n - 1) % n;
    else if (key == Qt::Key_Home)
        target = 0;
    else if (key == Qt::Key_End)
        target = n - 1;
    else
        return false;
    const PanelItem &item = items_[std::size_t(target)];
    // Noted before the toggle, so that a rebuild set off by it already finds which tab should take
    // the focus.
    pendingFocus = item.id;
    if (!item.open && item.onToggle)
        item.onToggle();
    return true;
}

bool InspectorBar::eventFilter(QObject *watched, QEvent *event) {
    // Handled keys stop here, so the focused button does not also act on them.
    if (event->type() == QEvent::KeyPress && (watched == tabs_ || qobject_cast<InspectorTabButton *>(watched))) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (moveByKey(key->key())) {
            key->accept();
            return true;
        }
    }
    return WindowDragArea::eventFilter(watched, event);
}

}  // namespace pelto
