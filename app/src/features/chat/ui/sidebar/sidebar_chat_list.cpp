/*
 * Paints the sidebar's rows by hand in one scroll area and turns mouse, key and menu input into
 * signals. setContent takes a whole new list, and relayout turns its row heights into offsets_, on
 * which painting, hit testing and the animation ticker all rest. Header and item values supply
 * both the drawing and the button rectangles, so clicks match what is seen. Hover, drag and open
 * menus are kept beside the list and outlive a change of content. The owner acts on the signals
 * and decides through callbacks what menus hold and which drops are allowed.
 */
#include "features/chat/ui/sidebar/sidebar_chat_list.h"

#include "features/project/project_models.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>

#include "features/chat/ui/sidebar/chat_activity_mark.h"
#include "features/chat/ui/sidebar/sidebar_headers.h"
#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "features/project/project_models.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kSide = 8;  // the rows' inset from the list's edges
constexpr int kCardWidth = 240;
constexpr int kCardHeight = 36;

// Relies on the order of ChatActivity's enumerators, the greater one winning; an empty list gives
// none.
ChatActivity strongest(const ChatState &state, const std::vector<ConversationPtr> &chats) {
    ChatActivity best = ChatActivity::none;
    for (const ConversationPtr &chat : chats)
        best = std::max(best, rowActivityOf(state, *chat));
    return best;
}

}  // namespace

SidebarChatList::SidebarChatList(QWidget *parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only while a button is held, and no row could be tinted
    // on hover.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Sidebar chats"));
    hoverAnimation_ = new QVariantAnimation(this);
    hoverAnimation_->setStartValue(0.0);
    hoverAnimation_->setEndValue(1.0);
    // One animation serves two rows: the hovered one is drawn at hoverFade_ and the one just left
    // at 1 - hoverFade_, so both are repainted. An index of -1 gives an empty rectangle.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverFade_ = value.toReal();
        viewport()->update(rowRect(hovered_));
        viewport()->update(rowRect(fadingOut_));
    });
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, &SidebarChatList::tick);
    // Scrolling can bring a generating chat into view or take the last one out of it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateTicker(); });
    tickStart_ = QDateTime::currentMSecsSinceEpoch();
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    // Fires when a chat is held without being dragged. Clearing drag_ keeps later moves of the
    // same press from starting a drag, and longPressed_ makes the release do nothing.
    connect(&longPress_, &QTimer::timeout, this, [this] {
        if (drag_.active || longPressChat_.isEmpty())
            return;
        longPressed_ = true;
        drag_ = Drag{};
        emit chatLongPressed(longPressChat_);
    });
}

// Takes over the list and shares the state, but keeps `view` as a plain pointer, so the caller
// must keep that object alive while the list shows it.
void SidebarChatList::setContent(SidebarList list, std::shared_ptr<const ChatState> state, const SidebarViewState *view,
                                 bool drawer) {
    // Rows may have moved: only the row under the pointer keeps its tint.
    fadingOut_ = -1;
    list_ = std::move(list);
    state_ = std::move(state);
    view_ = view;
    drawer_ = drawer;
    // A shorter list may no longer have the hovered row, and setHovered would later pass on an
    // index past the end.
    if (hovered_ >= rowCount())
        hovered_ = -1;
    // A pin zone may come or go above the dragged chat while it is dragged.
    if (drag_.pressed)
        drag_.row = rowOfChat(drag_.chatId);
    // Runs after list_ and view_ are both set, because a row's height depends on whether the
    // search gives it a snippet.
    relayout();
    viewport()->update();
    updateTicker();
}

// Gathers what a chat's row draws. Painting, clicks and tooltips all ask here, so they agree on
// the layout; a row without a chat gives a default item.
SidebarItem SidebarChatList::itemFor(const SidebarRow &row) const {
    SidebarItem item;
    if (!row.chat || !state_)
        return item;
    const Conversation &chat = *row.chat;
    item.title = chat.title;
    if (view_)
        item.snippet = sidebarSnippetOf(chat, list_, *view_);
    item.selected = list_.openChat == chat.id;
    // Under project headers the titles are set in deeper than under plain group headers.
    item.indent = list_.grouping == SidebarGrouping::project ? 36 : 12;
    item.activity = rowActivityOf(*state_, chat);
    item.todos = sidebarTodosOf(item.activity, chat);
    item.usingComputer = sidebarUsingComputer(item.activity, chat);
    item.checked = view_ && view_->checked.contains(chat.id);
    item.chatRow = true;
    return item;
}

// Must agree with what each row paints, since offsets_ is summed from these heights. Chat rows add
// 2 px of space between neighbours.
int SidebarChatList::rowHeight(const SidebarRow &row) const {
    switch (row.kind) {
    case SidebarRowKind::section:
        return list_.sections[size_t(row.section)].project ? SidebarProjectHeader::kHeight
                                                           : SidebarGroupHeader::kHeight;
    case SidebarRowKind::chat:
        return view_ && sidebarSnippetOf(*row.chat, list_, *view_) ? SidebarItem::kSnippetHeight + 2
                                                                   : SidebarItem::kHeight + 2;
    case SidebarRowKind::showMore:
        return SidebarShowMoreButton::kHeight;
    case SidebarRowKind::archivedHeader:
        return SidebarProjectHeader::kHeight;
    case SidebarRowKind::pinZone:
        return SidebarPinDropZone::kHeight;
    }
    return 0;
}

// Fills offsets_ with each row's top in content coordinates plus one closing entry. Heights of 30,
// 34 and 34 give 0, 30, 64 and 106, the last being 98 plus 8 px of room below the list.
void SidebarChatList::relayout() {
    offsets_.assign(list_.rows.size() + 1, 0);
    int y = 0;
    for (size_t i = 0; i < list_.rows.size(); ++i) {
        offsets_[i] = y;
        y += rowHeight(list_.rows[i]);
    }
    offsets_.back() = y + 8;
    // A list shorter than the viewport gives a range of 0, so it does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, offsets_.back() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(SidebarItem::kHeight);
}

// Converts to viewport coordinates by taking off the scroll position; an index out of range gives
// an empty rectangle, which callers use for "no row".
QRect SidebarChatList::rowRect(int index) const {
    if (index < 0 || index >= rowCount())
        return {};
    const int top = offsets_[size_t(index)] - verticalScrollBar()->value();
    return QRect(kSide, top, viewport()->width() - 2 * kSide, offsets_[size_t(index) + 1] - offsets_[size_t(index)]);
}

// Takes a y in content coordinates, so callers convert viewport points with contentY first. With
// offsets 0, 30, 64 and 106, y 40 finds 64 as the first greater entry and returns row 1; y 100 is
// in the room below the last row and returns -1.
int SidebarChatList::rowAt(int y) const {
    // Fewer than two offsets means no rows, and testing that first keeps rows.back() from being
    // read on an empty list.
    if (offsets_.size() < 2 || y < 0 || y >= offsets_[offsets_.size() - 2] + rowHeight(list_.rows.back()))
        return -1;
    const auto it = std::upper_bound(offsets_.begin(), offsets_.end() - 1, y);
    return int(it - offsets_.begin()) - 1;
}

// Returns -1 also for a chat that exists but has no row at the moment, as in a collapsed or cut
// section.
int SidebarChatList::rowOfChat(const QString &chatId) const {
    for (int i = 0; i < rowCount(); ++i)
        if (list_.rows[size_t(i)].kind == SidebarRowKind::chat && list_.rows[size_t(i)].chat->id == chatId)
            return i;
    return -1;
}

// Meant for the archived header and for sections drawn as projects. It is rebuilt at each use, so
// painting, hit testing and tooltips see the same flags.
SidebarProjectHeader SidebarChatList::projectHeaderFor(const SidebarRow &row) const {
    SidebarProjectHeader header;
    header.showActions = drawer_;
    // The archived header is settled here and returns before row.section is read.
    if (row.kind == SidebarRowKind::archivedHeader) {
        header.title = AppLocalizations::current().sidebarArchived(int(list_.archived.size()));
        header.icon = sidebar_icons::archive;
        // Searching forces the section open and takes away its toggle, so that hits cannot be
        // folded out of sight.
        header.collapsed = !list_.searching && !(view_ && view_->showArchived);
        header.toggles = !list_.searching;
        return header;
    }
    const SidebarSection &section = list_.sections[size_t(row.section)];
    const bool pinned = section.isPinned();
    header.title = section.title;
    header.tooltip = section.folder.value_or(QString());
    header.collapsed = !list_.searching && view_ && view_->isCollapsed(section.key);
    header.icon = pinned             ? sidebar_icons::pin
                  : !section.folder  ? sidebar_icons::noFolder
                  : header.collapsed ? sidebar_icons::folder
                                     : sidebar_icons::folderOpen;
    // A collapsed section hides its chats' own marks, so the header shows the strongest of them;
    // an open one leaves the marks to the rows.
    if (header.collapsed && state_)
        header.activity = strongest(*state_, section.chats);
    header.toggles = !list_.searching;
    header.newChat = !pinned;
    // The button needs a callback to fill its menu and a folder that yields a project key, and the
    // pinned section never has one.
    header.modelButton = !pinned && fillProjectModelMenu && projectModelKey(section.folder).has_value();
    header.modelMenuOpen = header.modelButton && modelMenuSection_ == section.key;
    return header;
}

// Draws only the rows that touch the exposed area, then the dragged card over them.
void SidebarChatList::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    // rowAt gives -1 above the first row and below the last; starting at 0 is then merely slower,
    // since rows outside the clip are skipped.
    const int first = std::max(0, rowAt(contentY(clip.top())));
    // One phase, counted from a common start, is used for the whole pass, so all turning marks
    // stay in step.
    const qreal turn = TurningMark::phaseAt(QDateTime::currentMSecsSinceEpoch() - tickStart_);
    for (int i = first; i < rowCount(); ++i) {
        const QRect rect = rowRect(i);
        if (rect.top() > clip.bottom())
            break;
        if (!rect.intersects(clip))
            continue;
        ++paintedRows_;
        const SidebarRow &row = list_.rows[size_t(i)];
        // No row is tinted during a drag, when only the drop target should stand out.
        const bool hovered = i == hovered_ && !drag_.active;
        switch (row.kind) {
        case SidebarRowKind::section: {
            const SidebarSection &section = list_.sections[size_t(row.section)];
            if (section.project)
                projectHeaderFor(row).paint(painter, rect, hovered);
            else
                SidebarGroupHeader{section.title, drawer_}.paint(painter, rect, hovered, std::nullopt);
            break;
        }
        case SidebarRowKind::archivedHeader:
            projectHeaderFor(row).paint(painter, rect, hovered);
            break;
        case SidebarRowKind::showMore:
            SidebarShowMoreButton{row.expanded}.paint(painter, rect, hovered);
            break;
        case SidebarRowKind::pinZone:
            SidebarPinDropZone{AppLocalizations::current().sidebarDropHereToPin()}.paint(
                painter, rect, drag_.active && drag_.target.row == i);
            break;
        case SidebarRowKind::chat: {
            const SidebarItem item = itemFor(row);
            SidebarItemLook look{hovered, i == menuRow_, turn,
                                 hovered           ? hoverFade_
                                 : i == fadingOut_ ? 1 - hoverFade_
                                                   : 0.0};
            // The dragged chat's row stays in place at 40 % opacity, and the opacity is reset
            // right after it so that following rows are not faded.
            const bool lifted = drag_.active && drag_.row == i;
            if (lifted)
                painter.setOpacity(0.4);
            paintSidebarItem(painter, item, look, rect);
            painter.setOpacity(1);
            break;
        }
        }
        // A pin zone is left out because it has already drawn itself as the target.
        if (drag_.active && drag_.target.row == i && row.kind != SidebarRowKind::pinZone) {
            const AppColorScheme &scheme = AppTheme::current().scheme();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            if (drag_.target.reorder) {
                // The 2 px line lies between rows: for a row whose top is 100, "before" gives y 99
                // and fills pixels 98 and 99.
                const int y = drag_.target.before ? rect.top() - 1 : rect.bottom() + 1;
                painter.fillRect(QRect(rect.left() + 8, y - 1, rect.width() - 16, 2), scheme.primary);
            } else {
                AppTheme::paintContinuous(painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8,
                                          withAlpha(scheme.primary, 0.10), withAlpha(scheme.primary, 0.60));
            }
            painter.restore();
        }
    }
    // Painted after the rows, so that the card lies over them.
    if (drag_.active) {
        const QRect card = cardRect();
        const ThemeData &theme = AppTheme::current();
        painter.setRenderHint(QPainter::Antialiasing);
        AppTheme::paintRaisedShadow(painter, card, 8, theme.scheme(), true);
        AppTheme::paintContinuous(painter, card, 8, theme.scheme().surfaceContainerHigh);
        QFont font = theme.text(TextRole::bodyMedium).font;
        font.setWeight(QFont::Weight(AppTheme::textWeight(500)));
        painter.setFont(font);
        painter.setPen(theme.scheme().onSurface);
        const QRect text = card.adjusted(12, 0, -12, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font).elidedText(drag_.title, Qt::ElideRight, text.width()));
    }
}

void SidebarChatList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range and page step depend on the viewport's height.
    relayout();
    updateTicker();
}

// Moves the tint from one row to another. Passing -1 clears it, as when the pointer leaves.
void SidebarChatList::setHovered(int row, QPoint point) {
    const int before = hovered_;
    hovered_ = row;
    hoverPoint_ = point;
    if (before != row) {
        // The row still fading from the previous change is repainted before its index is
        // overwritten, or part of its tint would stay on screen.
        viewport()->update(rowRect(fadingOut_));
        fadingOut_ = before;
        hoverAnimation_->stop();
        hoverAnimation_->setDuration(AppTheme::movement(this, 200));
        // With a duration of 0, or while the list is hidden, the tint jumps to its full strength.
        if (hoverAnimation_->duration() > 0 && isVisible()) {
            hoverFade_ = 0;
            hoverAnimation_->start();
        } else {
            hoverFade_ = 1;
        }
        viewport()->update(rowRect(before));
        viewport()->update(rowRect(row));
    }
    const bool clickable = row >= 0 && list_.rows[size_t(row)].kind != SidebarRowKind::pinZone;
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A press only prepares: on a chat it starts the long-press timer and, where the list allows
// dragging, arms a drag. The release decides whether it was a click.
void SidebarChatList::mousePressEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const int index = rowAt(contentY(point.y()));
    if (event->button() != Qt::LeftButton || index < 0)
        return QAbstractScrollArea::mousePressEvent(event);
    const SidebarRow &row = list_.rows[size_t(index)];
    longPressed_ = false;
    if (row.kind == SidebarRowKind::chat) {
        longPressChat_ = row.chat->id;
        longPress_.start();
    }
    if (row.kind == SidebarRowKind::chat && list_.dragOn) {
        drag_ = Drag{};
        drag_.pressed = true;
        drag_.row = index;
        drag_.chatId = row.chat->id;
        drag_.title = row.chat->title;
        drag_.pressPoint = point;
        // Remembers where in the row the pointer took hold, so that the card keeps that distance
        // from it.
        drag_.grabOffset = point - rowRect(index).topLeft();
    }
    event->accept();
}

void SidebarChatList::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    if (drag_.pressed && (event->buttons() & Qt::LeftButton)) {
        // Until the pointer has moved the platform's drag distance, a small tremble still counts
        // as a click.
        if (!drag_.active && (point - drag_.pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Once a drag starts, holding the button must no longer count as a long press.
            longPress_.stop();
            drag_.active = true;
            emit draggingChanged(true);
        }
        if (drag_.active) {
            // dropTargetAt works from the card's position, which follows drag_.pointer, so the
            // pointer has to be stored first.
            drag_.pointer = point;
            drag_.target = dropTargetAt(point);
            // The card can cross any row, so the whole viewport is repainted.
            viewport()->update();
            return;
        }
    }
    const int index = rowAt(contentY(point.y()));
    setHovered(index, point);
    if (index >= 0)
        viewport()->update(rowRect(index));
}

// Settles what the press was, in this order: a long press already reported, a drag to finish, or a
// click on whatever lies under the pointer now.
void SidebarChatList::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    longPress_.stop();
    // The long press has had its signal, so its release must not also open the chat.
    if (std::exchange(longPressed_, false)) {
        drag_ = Drag{};
        event->accept();
        return;
    }
    if (drag_.active) {
        drag_.pointer = point;
        // Worked out again because the release may come at a point that no move event reported.
        drag_.target = dropTargetAt(point);
        finishDrag(true);
        return;
    }
    drag_ = Drag{};
    const int index = rowAt(contentY(point.y()));
    if (event->button() != Qt::LeftButton || index < 0)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const SidebarRow &row = list_.rows[size_t(index)];
    const QRect rect = rowRect(index);
    switch (row.kind) {
    case SidebarRowKind::chat: {
        SidebarItem item = itemFor(row);
        // The look is marked as hovered because the pointer is on the row, which is the state
        // whose "more" button is being tested.
        const SidebarItemGeometry g = sidebarItemGeometry(item, SidebarItemLook{true, index == menuRow_}, rect);
        if (g.moreButton.contains(point))
            openChatMenu(index, viewport()->mapToGlobal(QPoint(g.moreButton.left(), g.moreButton.bottom() + 4)));
        else {
            // Stored before the signal, so that a receiver can read the modifiers during
            // chatClicked.
            clickModifiers_ = event->modifiers();
            emit chatClicked(row.chat->id);
        }
        break;
    }
    case SidebarRowKind::section: {
        const SidebarSection &section = list_.sections[size_t(row.section)];
        if (!section.project) {
            if (SidebarGroupHeader{section.title, drawer_}.deleteButton(rect).contains(point))
                emit deleteSection(row.section);
            break;
        }
        // The buttons are tried first and the toggle last, since the whole header toggles;
        // otherwise a click on a button would also fold the section.
        const SidebarProjectHeader header = projectHeaderFor(row);
        if (header.deleteButton(rect).contains(point))
            emit deleteSection(row.section);
        else if (header.newChat && header.newChatButton(rect).contains(point))
            emit newChatInSection(row.section);
        else if (header.modelButton && header.modelButtonRect(rect).contains(point))
            openProjectModelMenu(index,
                                 viewport()->mapToGlobal(header.modelButtonRect(rect).bottomLeft() + QPoint(0, 1 + 4)));
        else if (header.toggles)
            emit sectionToggled(row.section);
        break;
    }
    case SidebarRowKind::archivedHeader: {
        const SidebarProjectHeader header = projectHeaderFor(row);
        if (header.deleteButton(rect).contains(point))
            emit deleteArchived();
        else if (header.toggles)
            emit archivedToggled();
        break;
    }
    case SidebarRowKind::showMore:
        emit showMoreToggled(row.section);
        break;
    case SidebarRowKind::pinZone:
        break;
    }
}

void SidebarChatList::leaveEvent(QEvent *event) {
    QAbstractScrollArea::leaveEvent(event);
    setHovered(-1, {});
}

void SidebarChatList::contextMenuEvent(QContextMenuEvent *event) {
    const int index = rowAt(contentY(event->pos().y()));
    if (index >= 0 && list_.rows[size_t(index)].kind == SidebarRowKind::chat)
        openChatMenu(index, event->globalPos());
}

// Opens a menu that the owner's callback fills. Without a callback there is none, and the row is
// not marked.
void SidebarChatList::openChatMenu(int row, QPoint globalPos) {
    if (!fillChatMenu)
        return;
    auto *menu = new QMenu(this);
    // The menu deletes itself when closed, so no pointer to it is kept.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillChatMenu(*menu, list_.rows[size_t(row)].chat);
    menuRow_ = row;
    viewport()->update(rowRect(row));
    connect(menu, &QMenu::aboutToHide, this, [this, row] {
        // If a menu has since been opened for another row, that row's mark is left alone.
        if (menuRow_ == row)
            menuRow_ = -1;
        viewport()->update(rowRect(row));
    });
    menu->popup(globalPos);
}

void SidebarChatList::openProjectModelMenu(int row, QPoint globalPos) {
    // Copied, not referenced, so the value does not depend on the list staying as it is.
    const std::optional<QString> folder = list_.sections[size_t(list_.rows[size_t(row)].section)].folder;
    if (!fillProjectModelMenu || !folder)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillProjectModelMenu(*menu, *folder);
    const SidebarSectionKey key = list_.sections[size_t(list_.rows[size_t(row)].section)].key;
    // The key still names the right section when new content moves the rows while the menu is
    // open; a row index would not.
    modelMenuSection_ = key;
    viewport()->update(rowRect(row));
    connect(menu, &QMenu::aboutToHide, this, [this, key] {
        if (modelMenuSection_ == key)
            modelMenuSection_.reset();
        // The section's row may have moved since the menu opened.
        viewport()->update();
    });
    menu->popup(globalPos);
}

// Picks the tooltip by the position inside the row. Each such event ends here, and a spot without
// text hides a tooltip still showing from elsewhere.
bool SidebarChatList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = rowAt(contentY(help->pos().y()));
        QString text;
        if (index >= 0) {
            const SidebarRow &row = list_.rows[size_t(index)];
            const QRect rect = rowRect(index);
            if (row.kind == SidebarRowKind::chat) {
                text = sidebarItemToolTip(itemFor(row), SidebarItemLook{index == hovered_, index == menuRow_}, rect,
                                          help->pos());
            } else if (row.kind == SidebarRowKind::section || row.kind == SidebarRowKind::archivedHeader) {
                const AppLocalizations &l10n = AppLocalizations::current();
                const bool project =
                    row.kind == SidebarRowKind::archivedHeader || list_.sections[size_t(row.section)].project;
                if (project) {
                    const SidebarProjectHeader header = projectHeaderFor(row);
                    // The same order as in mouseReleaseEvent, so the text names the action a click
                    // would take.
                    if (header.deleteButton(rect).contains(help->pos()))
                        text = l10n.sidebarDeleteChatsIn(header.title);
                    else if (header.newChat && header.newChatButton(rect).contains(help->pos()))
                        text = l10n.sidebarNewChatIn(header.title);
                    else if (header.modelButton && header.modelButtonRect(rect).contains(help->pos()) &&
                             projectModelTooltip)
                        text = projectModelTooltip(*list_.sections[size_t(row.section)].folder);
                    else if (header.activity != ChatActivity::none && header.markRect(rect).contains(help->pos()) &&
                             !header.actionsShown(true))
                        text = ChatActivityMark::tooltip(header.activity);
                    else
                        text = header.tooltip;
                } else {
                    const SidebarGroupHeader header{list_.sections[size_t(row.section)].title, drawer_};
                    if (header.deleteButton(rect).contains(help->pos()))
                        text = l10n.sidebarDeleteChatsIn(header.title);
                }
            }
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SidebarChatList::keyPressEvent(QKeyEvent *event) {
    // During a drag Escape cancels it and is not offered to onKey.
    if (event->key() == Qt::Key_Escape && drag_.active) {
        finishDrag(false);
        return;
    }
    if (onKey && onKey(*event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Keeps the timer running only while a generating chat is in view and motion is allowed, so an
// idle or scrolled-away list causes no repaints.
void SidebarChatList::updateTicker() {
    bool generatingShown = false;
    const int top = verticalScrollBar()->value();
    const int first = std::max(0, rowAt(top));
    for (int i = first; i < rowCount() && !generatingShown; ++i) {
        if (offsets_[size_t(i)] > top + viewport()->height())
            break;
        const SidebarRow &row = list_.rows[size_t(i)];
        generatingShown = row.kind == SidebarRowKind::chat && state_ && state_->generatingIds.contains(row.chat->id);
    }
    const bool run = generatingShown && !AppTheme::reduceMotion(this);
    // start() on a running timer restarts its interval, so calling it on each scroll step would
    // keep putting off the next tick.
    if (run && !ticker_.isActive())
        ticker_.start();
    else if (!run && ticker_.isActive())
        ticker_.stop();
}

void SidebarChatList::tick() {
    // The setting can change while the timer runs; one last full repaint then leaves the marks in
    // their still form.
    if (AppTheme::reduceMotion(this)) {
        ticker_.stop();
        viewport()->update();
        return;
    }
    const int top = verticalScrollBar()->value();
    for (int i = std::max(0, rowAt(top)); i < rowCount(); ++i) {
        if (offsets_[size_t(i)] > top + viewport()->height())
            break;
        const SidebarRow &row = list_.rows[size_t(i)];
        if (row.kind != SidebarRowKind::chat || !state_ || !state_->generatingIds.contains(row.chat->id))
            continue;
        // Only the mark's own 36 px: the row around it is not painted again.
        const QRect rect = rowRect(i);
        // QRect's right is the last pixel inside, hence the + 1. A row from x 8 with width 256
        // ends at 263, so the mark starts at 264 - 36 = 228.
        viewport()->update(QRect(rect.right() + 1 - ChatActivityMark::kWidth, rect.top() + 1, ChatActivityMark::kWidth,
                                 SidebarItem::kHeight));
    }
}

QRect SidebarChatList::cardRect() const {
    const QFontMetricsF metrics(AppTheme::current().text(TextRole::bodyMedium).font);
    // 24 is the 12 px of padding on both sides, and 1 makes up for the fraction cut off by int():
    // a title 100.6 px wide gives 125, leaving 101 for the text.
    const int width = std::min(kCardWidth, int(metrics.horizontalAdvance(drag_.title)) + 24 + 1);
    const QPoint topLeft = drag_.pointer - drag_.grabOffset;
    return QRect(topLeft.x(), topLeft.y() + 1, width, kCardHeight);
}

// Finds the row a drop would land on and whether it is allowed. It reads drag_ for the chat and
// the card, so drag_.pointer must already hold the current position. The empty `target` is the
// answer for each refusal.
SidebarChatList::DropTarget SidebarChatList::dropTargetAt(QPoint viewportPoint) const {
    DropTarget target;
    // The row is looked up slightly right of and below the pointer, and that shifted point must
    // also lie inside the viewport.
    const QPoint probe = viewportPoint + QPoint(8, 4);
    const int index = rowAt(contentY(probe.y()));
    if (index < 0 || !viewport()->rect().contains(probe))
        return target;
    const SidebarRow &row = list_.rows[size_t(index)];
    const QRect rect = rowRect(index);
    // The middle of a card of the smallest height decides above or below.
    const int cardMiddle = cardRect().top() + 18;
    // For a row at 100 with height 38 the middle is 119: a card at 95 has its middle at 113 and
    // goes before, one at 105 has it at 123 and goes after.
    const bool before = rect.height() <= 0 || cardMiddle < rect.top() + rect.height() / 2;
    DropTarget found;
    found.row = index;
    switch (row.kind) {
    case SidebarRowKind::pinZone:
        found.place.pinSection = true;
        break;
    case SidebarRowKind::section:
        // Only the pinned section's header sets a flag here; another header leaves the place
        // without one, and canDrop judges it.
        found.place.pinSection = list_.sections[size_t(row.section)].isPinned();
        break;
    case SidebarRowKind::archivedHeader:
        found.place.archive = true;
        break;
    case SidebarRowKind::chat:
        found.place.target = row.chat;
        found.place.before = before;
        // Pinned chats keep a manual order, so a line shows the gap between them; on other chats
        // the row itself is outlined.
        found.reorder = list_.pinnedIds.contains(row.chat->id);
        found.before = before;
        break;
    case SidebarRowKind::showMore:
        return target;
    }
    // Without a callback nothing can be dropped.
    if (!canDrop || !canDrop(drag_.chatId, found.place))
        return target;
    return found;
}

// Ends a drag, with `drop` false when it was cancelled. draggingChanged is sent in either case,
// chatDropped only for an accepted target.
void SidebarChatList::finishDrag(bool drop) {
    // The drag is copied and cleared before the signals, because a receiver may call setContent,
    // which looks at drag_.
    const Drag ended = drag_;
    drag_ = Drag{};
    viewport()->update();
    emit draggingChanged(false);
    if (drop && ended.target.row >= 0)
        emit chatDropped(ended.chatId, ended.target.place);
}

}  // namespace pelto
