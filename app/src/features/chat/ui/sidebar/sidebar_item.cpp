/*
 * Lays out, paints and hit-tests a sidebar row, shortens search snippets and fills a chat's menu.
 * Painting and tooltips both take their rectangles from sidebarItemGeometry, so a point is tested
 * against the parts as drawn, provided both get the same item, look and row. Space is handed out
 * from the right edge inwards, and the title and snippet share what is left. SidebarFixedRow puts
 * the same painter in a widget and adds hover, mouse and key input. conversationMenuItems turns
 * callbacks into entries and ends with destructiveMenuItem, whose widget closes the menu before
 * its action fires.
 */
#include "features/chat/ui/sidebar/sidebar_item.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>
#include <cmath>

#include "features/chat/ui/sidebar/chat_activity_mark.h"
#include "features/chat/ui/sidebar/new_chat_mark.h"
#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "features/chat/ui/sidebar/todo_count.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

const QString kEllipsis = QStringLiteral("…");

// A font sized in points reports a pixel size of -1; its weight is then looked up as for 14 px.
QFont weighted(QFont font, int weight) {
    font.setWeight(QFont::Weight(AppTheme::textWeight(weight, font.pixelSize() > 0 ? font.pixelSize() : 14)));
    return font;
}

// Tests in the order in which paintSidebarItem draws, where a check takes the place of a badge or
// icon. Keep the two in step, or the title runs into the icon. With the default indent, an icon
// row starts its title at 12 + 20 + 10 = 42.
int leadingWidth(const SidebarItem &item) {
    if (item.checked)
        return 16 + 8;
    if (item.newChatMark || item.icon)
        return 20 + 10;
    return 0;
}

}  // namespace

// An open menu counts like hover, so the button stays with its menu after the pointer has left the
// row.
bool sidebarItemShowsMore(const SidebarItem &item, const SidebarItemLook &look) {
    return item.chatRow && !item.checked && item.activity != ChatActivity::generating &&
           (look.hovered || look.menuOpen || item.selected);
}

// Each part is placed against `right`, the exclusive edge of the free space, and then moves it
// left. In a hovered chat row 200 px wide at x 0, with no icon or marks, the More button spans 168
// to 196, `right` becomes 164 and the title gets 12 to 164.
SidebarItemGeometry sidebarItemGeometry(const SidebarItem &item, const SidebarItemLook &look, const QRect &row) {
    SidebarItemGeometry g;
    g.shape = row.adjusted(0, 1, 0, -1);
    int right = g.shape.right() + 1;
    // Centre of the 36 px title line, not of the shape, so the marks stay beside the title when a
    // snippet makes the row taller.
    const int middle = g.shape.top() + SidebarItem::kHeight / 2;
    auto takeMark = [&] {
        g.mark = QRect(right - ChatActivityMark::kWidth, middle - ChatActivityMark::kWidth / 2,
                       ChatActivityMark::kWidth, ChatActivityMark::kWidth);
        right -= ChatActivityMark::kWidth;
    };
    if (item.activity == ChatActivity::generating) {
        takeMark();
    } else if (sidebarItemShowsMore(item, look)) {
        const int size = SidebarItem::kMoreButton;
        g.moreButton = QRect(right - 4 - size, middle - size / 2, size, size);
        right -= size + 8;
    } else if (item.activity == ChatActivity::none) {
        if (!item.shortcut.isEmpty() && look.hovered) {
            const QFontMetricsF metrics(AppTheme::current().text(TextRole::labelSmall).font);
            // Rounded up so the hint is not cut: 29.3 px of text take 12 + 30 + 12 = 54 px.
            right -= 12 + int(std::ceil(metrics.horizontalAdvance(item.shortcut))) + 12;
        } else {
            right -= 12;
        }
    } else {
        takeMark();
    }
    // Tested apart from the trailing slot, so the badge stays when the More button has replaced
    // the mark.
    if (item.usingComputer && item.activity != ChatActivity::none) {
        g.computer = QRect(right - 14 - 4, middle - 7, 14, 14);
        right -= 14 + 8;
    }
    if (item.todos) {
        const int width = TodoCount::width(*item.todos);
        g.todos = QRect(right - width, g.shape.top(), width, SidebarItem::kHeight);
        right -= width + 6;
    }
    const int left = g.shape.left() + item.indent + leadingWidth(item);
    // The trailing parts can need more than a narrow row has; the column is then empty, not
    // negative.
    g.titleColumn = QRect(left, g.shape.top(), std::max(0, right - left), g.shape.height());
    return g;
}

void paintSidebarItem(QPainter &painter, const SidebarItem &item, const SidebarItemLook &look, const QRect &row) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const SidebarItemGeometry g = sidebarItemGeometry(item, look, row);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Stays invalid for a plain row, which then gets no fill. Checked wins over selected.
    QColor fill;
    if (item.checked)
        fill = composited(withAlpha(scheme.primary, 0.14), scheme.surfaceContainerLow);
    else if (item.selected || look.menuOpen)
        fill = scheme.surfaceContainerHighest;
    if (fill.isValid())
        AppTheme::paintContinuous(painter, g.shape, 8, fill);
    // Lies over the fill, so a selected row reacts to hover too. A given mix replaces `hovered`
    // altogether: at 0.5 the tint's alpha is 0.025, even once the pointer has left.
    if (const qreal mix = look.hoverMix.value_or(look.hovered ? 1.0 : 0.0); mix > 0)
        AppTheme::paintContinuous(painter, g.shape, 8, withAlpha(scheme.onSurface, 0.05 * mix));

    const int middle = g.shape.top() + SidebarItem::kHeight / 2;
    int x = g.shape.left() + item.indent;
    if (item.checked) {
        AppIcons::paint(painter, QRectF(x, middle - 8, 16, 16), sidebar_icons::check, scheme.primary);
    } else if (item.newChatMark) {
        NewChatMark::paint(painter, QRectF(x, middle - 10, 20, 20), scheme);
    } else if (item.icon) {
        AppIcons::paint(painter, QRectF(x + 1, middle - 9, 18, 18), *item.icon, scheme.onSurfaceVariant);
    }

    const bool strong = item.selected || item.checked || item.emphasized;
    const TextStyle &body = theme.text(TextRole::bodyMedium);
    const QFont titleFont = weighted(body.font, strong ? 500 : 400);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(strong ? scheme.onSurface : withAlpha(scheme.onSurface, 0.82));
    // As high as the title line, not the column, so a snippet does not move the title.
    const QRectF titleLine(g.titleColumn.left(), g.shape.top(), g.titleColumn.width(), SidebarItem::kHeight);
    painter.drawText(titleLine, Qt::AlignVCenter | Qt::AlignLeft,
                     titleMetrics.elidedText(item.title, Qt::ElideRight, g.titleColumn.width()));

    if (item.snippet) {
        const TextStyle &small = theme.text(TextRole::bodySmall);
        const SearchSnippet fitted = fitSnippet(*item.snippet, small.font, g.titleColumn.width());
        const QFont matchFont = weighted(small.font, 600);
        const QString before = fitted.text.left(fitted.start);
        const QString match = fitted.text.mid(fitted.start, fitted.end - fitted.start);
        const QString after = fitted.text.mid(fitted.end);
        // Drawing at a point takes the baseline, so the ascent is added to the line's top, 36 - 4
        // = 32 px below the shape's.
        const qreal baseline = g.shape.top() + SidebarItem::kHeight - 4 + QFontMetricsF(small.font).ascent();
        qreal room = g.titleColumn.width();
        qreal cx = g.titleColumn.left();
        // Draws one run at `cx` and takes its width from `room`. A run that does not fit is elided
        // and uses up the room, so later runs are skipped: with 100 px, a 30 px start and an 80 px
        // match, the match is cut to 70 px and the rest is not drawn.
        auto run = [&](const QString &text, const QFont &font, const QColor &color) {
            if (room <= 0 || text.isEmpty())
                return;
            const QFontMetricsF metrics(font);
            // Newlines of the message read as spaces on the one line.
            QString line = text;
            line.replace(u'\n', u' ');
            const qreal width = metrics.horizontalAdvance(line);
            if (width > room)
                line = metrics.elidedText(line, Qt::ElideRight, room);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QPointF(cx, baseline), line);
            const qreal used = std::min(width, room);
            cx += used;
            room -= width > room ? room : used;
        };
        run(before, small.font, scheme.onSurfaceVariant);
        run(match, matchFont, scheme.onSurface);
        run(after, small.font, scheme.onSurfaceVariant);
    }

    if (!g.todos.isEmpty() && item.todos)
        TodoCount::paint(painter, g.todos, *item.todos);
    if (!g.computer.isEmpty())
        AppIcons::paint(painter, g.computer, sidebar_icons::computer, scheme.primary);
    if (!g.mark.isEmpty())
        ChatActivityMark::paint(painter, g.mark, item.activity, look.turn, scheme);
    if (!g.moreButton.isEmpty()) {
        if (look.menuOpen)
            AppTheme::paintContinuous(painter, g.moreButton, 8, withAlpha(scheme.onSurface, 0.08));
        const QRectF icon(g.moreButton.center().x() - 8.5, g.moreButton.center().y() - 8.5, 18, 18);
        AppIcons::paint(painter, icon, sidebar_icons::more, scheme.onSurfaceVariant);
    } else if (g.mark.isEmpty() && look.hovered && !item.shortcut.isEmpty() && item.activity == ChatActivity::none) {
        const TextStyle &label = theme.text(TextRole::labelSmall);
        painter.setFont(label.font);
        painter.setPen(scheme.onSurfaceVariant);
        const QRectF hint(g.titleColumn.right() + 1 + 12, g.shape.top(), row.right() - g.titleColumn.right() - 24,
                          SidebarItem::kHeight);
        painter.drawText(hint, Qt::AlignVCenter | Qt::AlignLeft, item.shortcut);
    }
    painter.restore();
}

QString sidebarItemToolTip(const SidebarItem &item, const SidebarItemLook &look, const QRect &row, QPoint point) {
    const SidebarItemGeometry g = sidebarItemGeometry(item, look, row);
    const AppLocalizations &l10n = AppLocalizations::current();
    // A part that is not shown has an empty rectangle, which contains no point, so visibility
    // needs no test of its own.
    if (g.moreButton.contains(point))
        return l10n.sidebarMore();
    if (g.mark.contains(point))
        return ChatActivityMark::tooltip(item.activity);
    if (g.computer.contains(point))
        return l10n.sidebarUsingComputer();
    if (g.todos.contains(point) && item.todos)
        return l10n.sidebarTodosDone(item.todos->done, item.todos->total);
    return {};
}

// Gives up only text before the match. A match too wide by itself comes back whole, and
// paintSidebarItem elides it.
SearchSnippet fitSnippet(const SearchSnippet &snippet, const QFont &font, qreal maxWidth) {
    if (!std::isfinite(maxWidth))
        return snippet;
    const QFontMetricsF metrics(font);
    QString prefix = snippet.text.left(snippet.start);
    const QString match = snippet.text.mid(snippet.start, snippet.end - snippet.start);
    const qreal matchWidth = metrics.horizontalAdvance(match);
    const qreal ellipsisWidth = metrics.horizontalAdvance(kEllipsis);
    while (!prefix.isEmpty()) {
        // The match is measured in the given font but drawn at weight 600, which is usually wider;
        // the factor 1.1 leaves room for that.
        if (metrics.horizontalAdvance(prefix) + 1.1 * matchWidth + ellipsisWidth <= maxWidth)
            break;
        // The mark of the previous pass goes first, so marks do not pile up and the text shrinks
        // on each pass until the loop ends.
        const qsizetype mark = prefix.indexOf(kEllipsis);
        if (mark >= 0)
            prefix.remove(mark, kEllipsis.size());
        const qsizetype space = prefix.indexOf(u' ', 1);
        // Cuts through the first space while text follows it, otherwise a single character: "one
        // two " becomes "…two ", then "…wo ".
        const qsizetype drop = (space > 0 && space < prefix.size() - 1) ? space + 1 : 1;
        const QString rest = prefix.mid(drop);
        prefix = rest.isEmpty() ? QString() : kEllipsis + rest;
    }
    if (prefix.size() == snippet.start)
        return snippet;
    // The offsets move with the new prefix: "one two match" with 8 to 13 becomes "…two match" with
    // 5 to 10.
    return SearchSnippet{prefix + snippet.text.mid(snippet.start), prefix.size(),
                         prefix.size() + (snippet.end - snippet.start)};
}

// Adds to what the menu already holds, so clear a reused menu first. Without a callback, pin and
// rename are shown disabled, while the worktree and archive entries are left out.
void conversationMenuItems(QMenu &menu, const ChatMenuActions &actions) {
    const AppLocalizations &l10n = AppLocalizations::current();
    const QColor ink = AppTheme::current().scheme().onSurfaceVariant;
    auto entry = [&](char16_t glyph, const QString &text, const std::function<void()> &run) {
        QAction *action = menu.addAction(AppIcons::icon(glyph, ink, 16), text);
        action->setEnabled(bool(run));
        // Captures a copy of the callback, as the menu can outlive `actions`.
        if (run)
            QObject::connect(action, &QAction::triggered, &menu, [run] { run(); });
        return action;
    };
    entry(actions.pinned ? sidebar_icons::unpin : sidebar_icons::pin,
          actions.pinned ? l10n.sidebarUnpin() : l10n.sidebarPin(), actions.onTogglePin);
    if (actions.onMoveUp || actions.onMoveDown) {
        entry(sidebar_icons::arrowUp, l10n.sidebarMoveUp(), actions.onMoveUp);
        entry(sidebar_icons::arrowDown, l10n.sidebarMoveDown(), actions.onMoveDown);
    }
    entry(sidebar_icons::pencil, l10n.sidebarRename(), actions.onRename);
    if (actions.onRemoveWorktree)
        entry(sidebar_icons::worktree, l10n.sidebarRemoveWorktree(), actions.onRemoveWorktree);
    if (actions.onToggleArchived)
        entry(actions.archived ? sidebar_icons::unarchive : sidebar_icons::archive,
              actions.archived ? l10n.sidebarUnarchive() : l10n.sidebarArchive(), actions.onToggleArchived);
    menu.addSeparator();
    destructiveMenuItem(menu, l10n.sidebarDelete(), actions.onDelete);
}

namespace {

// A menu entry that paints its own text, so it can take the error colour Qt's menus can't give
// one entry.
class DestructiveEntry : public QWidget {
public:
    DestructiveEntry(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
        setMouseTracking(true);
        setMinimumHeight(30);
        const QFontMetrics metrics(font());
        // Margin, icon, gap, text and room at the end: a 60 px text needs 120 px. The first three
        // must match the offsets in paintEvent.
        setMinimumWidth(12 + 16 + 8 + metrics.horizontalAdvance(text) + 24);
    }
    // A plain callback, since a class without Q_OBJECT cannot declare a signal.
    std::function<void()> pressed;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor error = AppTheme::current().scheme().error;
        if (underMouse())
            AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(4, 1, -4, -1), 6, withAlpha(error, 0.12));
        AppIcons::paint(painter, QRectF(12, height() / 2.0 - 8, 16, 16), sidebar_icons::trash, error);
        painter.setPen(error);
        painter.drawText(rect().adjusted(12 + 16 + 8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }
    // paintEvent asks underMouse() for the tint, so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Letting go outside the entry cancels. The call closes the menu and runs the action, so
        // nothing of this object is used after it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pressed)
            pressed();
    }

private:
    QString text_;
};

}  // namespace

// The menu is parent to the action and the action owns its default widget, so the raw pointers
// need no delete here.
void destructiveMenuItem(QMenu &menu, const QString &text, std::function<void()> onPressed) {
    auto *action = new QWidgetAction(&menu);
    auto *entry = new DestructiveEntry(text, &menu);
    action->setDefaultWidget(entry);
    action->setText(text);
    QMenu *owner = &menu;
    // Closes first, so the menu is already gone when the callback runs, for instance to open a
    // dialog. Going through trigger() also reaches whoever listens to the action or the menu.
    entry->pressed = [owner, action] {
        owner->close();
        action->trigger();
    };
    // Connected only when set, because calling an empty std::function throws.
    if (onPressed)
        QObject::connect(action, &QAction::triggered, &menu, [run = std::move(onPressed)] { run(); });
    menu.addAction(action);
}

SidebarFixedRow::SidebarFixedRow(SidebarItem item, QWidget *parent) : QWidget(parent), item_(std::move(item)) {
    // Tab reaches the row but a click does not focus it; keyPressEvent depends on this focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void SidebarFixedRow::setItem(SidebarItem item) {
    item_ = std::move(item);
    update();
}

// 38 px high, or 54 with a snippet.
QSize SidebarFixedRow::sizeHint() const { return {200, item_.outerHeight()}; }

void SidebarFixedRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Sets only the look's first field, so `hovered` has to stay first. With no mix given, the
    // tint appears at once, without a fade.
    paintSidebarItem(painter, item_, SidebarItemLook{hovered_}, rect());
}

void SidebarFixedRow::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void SidebarFixedRow::leaveEvent(QEvent *) {
    hovered_ = false;
    update();
}

void SidebarFixedRow::mouseReleaseEvent(QMouseEvent *event) {
    // A click counts on release, and only inside the row, so dragging off it cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void SidebarFixedRow::keyPressEvent(QKeyEvent *event) {
    // Return and the keypad's Enter are separate keys in Qt. Other keys go to QWidget, which
    // leaves them for the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pelto
