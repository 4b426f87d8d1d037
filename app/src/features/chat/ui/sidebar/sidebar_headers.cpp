/*
 * Paints the sidebar's section headers, the show-more row and the pin drop zone, and builds two
 * small widgets for choosing the grouping and the sort order. The painted kinds hold no position:
 * each call gets the row's rectangle, and the button and mark rectangles are derived from it, so
 * painting depends on the same geometry methods throughout. In a project header these chain from
 * the right edge inwards, each slot starting where the previous one ends. The two widgets keep the
 * current choice themselves; a setter changes it silently, while a user's choice calls the setter
 * first and then emits changed.
 */
#include "features/chat/ui/sidebar/sidebar_headers.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "features/chat/ui/sidebar/chat_activity_mark.h"
#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/menu_rows.h"

namespace pelto {

namespace {

constexpr int kHeaderButton = 24;

// QRect::center() rounds down to a whole pixel, so a button starting at 0 and 24 wide has its
// center at 11 and the 16 px glyph spans 3.5 to 19.5.
void paintButtonGlyph(QPainter &painter, const QRect &button, char16_t glyph, const QColor &color) {
    AppIcons::paint(painter, QRectF(button.center().x() - 7.5, button.center().y() - 7.5, 16, 16), glyph, color);
}

}  // namespace

// QRect::right() is the last pixel inside, hence the + 1 before the 4 px margin. For a row at 0,0
// and 260 wide the button starts at x = 259 + 1 - 4 - 24 = 232 and y = 10 + 3 = 13, centered in
// the 30 px band below the 10 px top gap.
QRect SidebarGroupHeader::deleteButton(const QRect &row) const {
    const int top = row.top() + 10;
    return QRect(row.right() + 1 - 4 - kHeaderButton, top + (30 - kHeaderButton) / 2, kHeaderButton, kHeaderButton);
}

void SidebarGroupHeader::paint(QPainter &painter, const QRect &row, bool hovered, std::optional<QRect>) const {
    const ThemeData &theme = AppTheme::current();
    const QColor muted = theme.scheme().onSurfaceVariant;
    const QRect button = deleteButton(row);
    painter.save();
    painter.setFont(theme.text(TextRole::labelMedium).font);
    painter.setPen(muted);
    // The title stops 4 px short of the button even while the button is hidden, so its elision
    // doesn't change on hover.
    const QRect title(row.left() + 12, row.top() + 10, button.left() - row.left() - 12 - 4, 30);
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(painter.font()).elidedText(this->title, Qt::ElideRight, title.width()));
    if (showActions || hovered)
        paintButtonGlyph(painter, button, sidebar_icons::trash, muted);
    painter.restore();
}

QRect SidebarProjectHeader::newChatButton(const QRect &row) const {
    if (!newChat)
        return {};
    const int top = row.top() + 6 + (34 - kHeaderButton) / 2;
    return QRect(row.right() + 1 - 4 - kHeaderButton, top, kHeaderButton, kHeaderButton);
}

// Takes the slot directly left of the new chat button, or the right edge if there is none. With a
// 260 px row at 0 and both buttons on, new chat starts at 232, this one at 208 and delete at 184.
// An empty rectangle means the button is not offered.
QRect SidebarProjectHeader::modelButtonRect(const QRect &row) const {
    if (!modelButton)
        return {};
    const int right = newChat ? newChatButton(row).left() : row.right() + 1 - 4;
    return QRect(right - kHeaderButton, row.top() + 6 + (34 - kHeaderButton) / 2, kHeaderButton, kHeaderButton);
}

QRect SidebarProjectHeader::deleteButton(const QRect &row) const {
    int right = row.right() + 1 - 4;
    // The order matters: the model button lies further left than the new chat button, so it must
    // override it. The empty rectangles of absent buttons are never used as an anchor.
    if (newChat)
        right = newChatButton(row).left();
    if (modelButton)
        right = modelButtonRect(row).left();
    return QRect(right - kHeaderButton, row.top() + 6 + (34 - kHeaderButton) / 2, kHeaderButton, kHeaderButton);
}

// Placed left of the whole button group, whose slots are reserved whether or not the buttons are
// drawn.
QRect SidebarProjectHeader::markRect(const QRect &row) const {
    const QRect buttons = deleteButton(row);
    return QRect(buttons.left() - ChatActivityMark::kWidth, row.top() + 6 + (34 - ChatActivityMark::kWidth) / 2,
                 ChatActivityMark::kWidth, ChatActivityMark::kWidth);
}

void SidebarProjectHeader::paint(QPainter &painter, const QRect &row, bool hovered) const {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QColor muted = scheme.onSurfaceVariant;
    const QRect shape(row.left(), row.top() + 6, row.width(), 34);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered && toggles)
        AppTheme::paintContinuous(painter, shape, 8, scheme.surfaceContainerHigh);
    char16_t glyph = icon;
    bool mirrored = false;
    // Under the pointer the section's icon gives way to a chevron showing its state. Only the
    // sideways chevron has a direction to mirror in a right-to-left layout; the downward one stays
    // as it is.
    if (hovered && toggles) {
        glyph = collapsed ? sidebar_icons::chevronRight : sidebar_icons::chevronDown;
        mirrored = collapsed && painter.layoutDirection() == Qt::RightToLeft;
    }
    AppIcons::paint(painter, QRectF(row.left() + 12, shape.center().y() - 7.5, 16, 16), glyph, muted, mirrored);

    // An open model menu keeps the buttons up after the pointer has left the row. The activity
    // mark and the buttons exclude each other, and the title gets narrower only while the mark
    // shows.
    const bool actions = actionsShown(hovered) || modelMenuOpen;
    const bool mark = activity != ChatActivity::none && !actions;
    const int titleRight = mark ? markRect(row).left() : deleteButton(row).left() - 4;
    QFont font = theme.text(TextRole::bodyMedium).font;
    // pixelSize() is -1 for a font sized in points, so 14 stands in for it there.
    font.setWeight(QFont::Weight(AppTheme::textWeight(500, font.pixelSize() > 0 ? font.pixelSize() : 14)));
    painter.setFont(font);
    painter.setPen(muted);
    // The title starts at 36: 12 px inset, 16 px icon, 8 px gap. The max keeps the width from
    // going negative in a very narrow row.
    const QRect title(row.left() + 12 + 16 + 8, shape.top(), std::max(0, titleRight - (row.left() + 36)), 34);
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(this->title, Qt::ElideRight, title.width()));
    if (mark)
        ChatActivityMark::paint(painter, markRect(row), activity, 0, scheme);
    if (actions) {
        paintButtonGlyph(painter, deleteButton(row), sidebar_icons::trash, muted);
        if (modelButton) {
            // The highlight has to be painted before the glyph, which would otherwise be covered.
            if (modelMenuOpen)
                AppTheme::paintContinuous(painter, modelButtonRect(row), 6, scheme.surfaceContainerHighest);
            paintButtonGlyph(painter, modelButtonRect(row), sidebar_icons::model, muted);
        }
        if (newChat)
            paintButtonGlyph(painter, newChatButton(row), sidebar_icons::plus, muted);
    }
    painter.restore();
}

void SidebarShowMoreButton::paint(QPainter &painter, const QRect &row, bool hovered) const {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QRect shape = row.adjusted(0, 1, 0, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered)
        AppTheme::paintContinuous(painter, shape, 8, scheme.surfaceContainerHigh);
    const QString text =
        expanded ? AppLocalizations::current().sidebarShowLess() : AppLocalizations::current().sidebarShowMore();
    const QFont font = theme.text(TextRole::bodySmall).font;
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    // The same 36 px inset as a project header's title, so the two texts line up.
    const int x = shape.left() + 36;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // The extra pixel leaves slack for rounding of the fractional text width. The text is not
    // elided, and the chevron follows wherever it ends.
    painter.drawText(QRectF(x, shape.top(), width + 1, shape.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    AppIcons::paint(painter, QRectF(x + width + 2, shape.center().y() - 7.5, 16, 16),
                    expanded ? sidebar_icons::chevronUp : sidebar_icons::chevronDown, scheme.onSurfaceVariant);
    painter.restore();
}

void SidebarPinDropZone::paint(QPainter &painter, const QRect &row, bool dragOver) const {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // The half-pixel inset puts a one-pixel outline on pixel centers, so it stays sharp and inside
    // the row.
    const QRectF shape = QRectF(row.left(), row.top(), row.width(), 36).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = dragOver ? scheme.primary : scheme.onSurfaceVariant;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, shape, 8, dragOver ? withAlpha(scheme.primary, 0.10) : QColor(Qt::transparent),
                              dragOver ? scheme.primary : scheme.outlineVariant);
    const QFont font = theme.text(TextRole::labelMedium).font;
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Icon, gap and label are centered as one group. In a 260 px row at 0 with a 100 px label the
    // group is 120 wide, so it starts at 130 - 60 = 70 and the label at 90.
    const qreal left = shape.center().x() - (14 + 6 + textWidth) / 2;
    AppIcons::paint(painter, QRectF(left, shape.center().y() - 7, 14, 14), sidebar_icons::pin, ink);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(left + 20, shape.top(), textWidth + 1, shape.height()), Qt::AlignVCenter, label);
    painter.restore();
}

SidebarGroupingToggle::SidebarGroupingToggle(QWidget *parent) : QWidget(parent) {
    const AppLocalizations &l10n = AppLocalizations::current();
    date_ = new IconButton(sidebar_icons::calendar, l10n.sidebarGroupByDate(), this, 16);
    project_ = new IconButton(sidebar_icons::folder, l10n.sidebarGroupByProject(), this, 16);
    auto *layout = new QHBoxLayout(this);
    // The 2 px margin leaves a rim of the background drawn in paintEvent visible around the
    // buttons.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (IconButton *button : {date_, project_}) {
        button->setFixedSize(26, 24);
        layout->addWidget(button);
    }
    connect(date_, &QAbstractButton::clicked, this, [this] {
        // The state changes before the signal, so a listener already sees the new grouping.
        // Clicking the current choice emits again.
        setGrouping(SidebarGrouping::date);
        emit changed(SidebarGrouping::date);
    });
    connect(project_, &QAbstractButton::clicked, this, [this] {
        setGrouping(SidebarGrouping::project);
        emit changed(SidebarGrouping::project);
    });
    // Shows the initial grouping; both buttons must exist by now, since setGrouping uses them
    // unchecked.
    setGrouping(grouping_);
}

// Emits nothing, so an owner can push a value in without getting it back. The selected button gets
// a color and the other an invalid QColor. These colors are read from the theme at the time of the
// call, whereas paintEvent reads its own on each paint.
void SidebarGroupingToggle::setGrouping(SidebarGrouping grouping) {
    grouping_ = grouping;
    const AppColorScheme &scheme = AppTheme::current().scheme();
    date_->setBackground(grouping == SidebarGrouping::date ? scheme.surfaceContainerLowest : QColor());
    project_->setBackground(grouping == SidebarGrouping::project ? scheme.surfaceContainerLowest : QColor());
    update();
}

void SidebarGroupingToggle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    AppTheme::paintContinuous(painter, QRectF(rect()), 8, scheme.surfaceContainerHigh);
}

SidebarSortMenu::SidebarSortMenu(QWidget *parent) : QWidget(parent) {
    button_ = new IconButton(sidebar_icons::sort, {}, this, 16);
    button_->setFixedSize(26, 24);
    menu_ = new QMenu(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, &SidebarSortMenu::toggleMenu);
    // The entries are built on each opening, so setSort only has to update the tooltip and the
    // labels follow the current language.
    connect(menu_, &QMenu::aboutToShow, this, &SidebarSortMenu::fillMenu);
    refresh();
}

QString SidebarSortMenu::label(SidebarSort sort) {
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (sort) {
    case SidebarSort::created:
        return l10n.sidebarRecentlyStarted();
    case SidebarSort::title:
        return l10n.sidebarTitleOrder();
    // Shares the return below the switch, which also gives any value outside the enum a label.
    case SidebarSort::updated:
        break;
    }
    return l10n.sidebarRecentlyActive();
}

void SidebarSortMenu::setSort(SidebarSort sort) {
    sort_ = sort;
    refresh();
}

void SidebarSortMenu::toggleMenu() {
    if (menu_->isVisible()) {
        menu_->close();
        return;
    }
    // popup() returns at once, so the choice arrives later through the entry's callback. The menu
    // opens 4 px below the button.
    menu_->popup(button_->mapToGlobal(QPoint(0, button_->height() + 4)));
}

void SidebarSortMenu::refresh() { button_->setToolTip(AppLocalizations::current().sidebarSortTooltip(label(sort_))); }

void SidebarSortMenu::fillMenu() {
    // Filled as it opens, never while one of its entries is being chosen.
    menu_->clear();
    // This list sets the order of the entries; a new sort order needs adding here as well as in
    // label().
    for (SidebarSort sort : {SidebarSort::updated, SidebarSort::created, SidebarSort::title}) {
        MenuRowLook look;
        look.title = label(sort);
        // The check mark ends the current entry.
        look.checked = sort == sort_;
        QWidgetAction *action = addMenuRow(*menu_, look, [this, sort] {
            setSort(sort);
            emit changed(sort);
        });
        // The name carries the enum's number rather than the label, so an entry can be found in
        // any language.
        action->setObjectName(QStringLiteral("sort:") + QString::number(int(sort)));
    }
}

}  // namespace pelto
