/*
 * Builds menu rows from widget actions whose default widget paints itself. Adding an entry creates
 * an action and a row that refer to each other's state: the row lights up when the menu reports
 * its action as active, and a click or key on the row closes the menu and triggers the action,
 * which runs the callback. Row sizes are computed from the same measures the painting uses, so a
 * change to one side has to be made on the other.
 */
#include "shared/widgets/menu_entry.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/tabular_text.h"
#include "shared/theme/usage_label_style.h"

namespace pelto {

namespace {

// The measures of the style sheet's own menu items, so drawn rows sit among them unnoticed.
constexpr int kRowHeight = 34;
constexpr int kLeastWidth = 156;
constexpr int kPadding = 10;
constexpr int kGap = 10;
constexpr int kTrailingGap = 24;
constexpr int kCheckSize = 18;

TextStyle trailingStyle() { return usageLabelStyle(AppTheme::current()); }

// A note line: muted, in tabular figures, padded 12 at the sides, 8 above and 6 below.
class MenuNote : public QWidget {
public:
    MenuNote(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {}

    QSize sizeHint() const override {
        const TabularText line(trailingStyle());
        const QFontMetricsF metrics(line.font());
        // The 24 is the side padding of 12 taken twice. Rounding up keeps a fractional width from
        // eliding the last figures when the text is drawn.
        return {int(std::ceil(line.width(text_))) + 24, int(std::ceil(metrics.height())) + 8 + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const TabularText line(trailingStyle());
        const QFontMetricsF metrics(line.font());
        // Drawing starts at the baseline, hence the ascent on top of the 8 of padding.
        line.draw(painter, QPointF(12, 8 + metrics.ascent()), line.elided(text_, width() - 24));
    }

private:
    QString text_;
};

}  // namespace

// The row keeps references to the menu and the action. Being a child of the menu, it cannot
// outlive it.
MenuEntryRow::MenuEntryRow(QMenu &menu, QWidgetAction &action, MenuEntry entry)
    : QWidget(&menu), menu_(menu), action_(action), entry_(std::move(entry)) {
    setObjectName(QStringLiteral("menuEntry"));
    setAccessibleName(entry_.text);
    setEnabled(entry_.enabled);
    // The menu hands the keyboard to the row its arrow keys reach; keys the row leaves go back up to
    // the menu, which moves on.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

// With a glyph of 18 the label starts at 10 + 18 + 10 = 38, without one at 10.
int MenuEntryRow::textStart() const { return entry_.glyph ? kPadding + entry_.glyphSize + kGap : kPadding; }

QSize MenuEntryRow::sizeHint() const {
    // The menu asks before the style sheet gave the row its font.
    const_cast<MenuEntryRow *>(this)->ensurePolished();
    // A label 60 wide beside an 18 glyph takes 38 + 60 + 10 = 108. A check mark adds 24 + 18,
    // giving 150, and with the rounding pixel 151, which the least width lifts to 156.
    int width = textStart() + QFontMetrics(font()).horizontalAdvance(entry_.text) + kPadding;
    if (!entry_.trailingText.isEmpty())
        width += kTrailingGap + int(std::ceil(TabularText(trailingStyle()).width(entry_.trailingText)));
    if (entry_.checked)
        width += kTrailingGap + kCheckSize;
    // A pixel for the rounding of fractional advances.
    return {std::max(width + 1, kLeastWidth), kRowHeight};
}

void MenuEntryRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // Pointer and arrow keys reach the row by different ways, so either an active action or the
    // keyboard focus lights it.
    const bool active = isEnabled() && (menu_.activeAction() == &action_ || hasFocus());
    if (active)
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, theme.interaction().highlight);
    const QColor ink = isEnabled() ? scheme.onSurface : theme.interaction().disabledText;
    const QColor muted = isEnabled() ? scheme.onSurfaceVariant : theme.interaction().disabledText;
    const qreal middle = height() / 2.0;
    if (entry_.glyph)
        AppIcons::paint(painter, QRectF(kPadding, middle - entry_.glyphSize / 2.0, entry_.glyphSize, entry_.glyphSize),
                        entry_.glyph, muted, entry_.glyphFlipped);
    // `end` moves leftwards as the check mark and then the trailing text take their room, and the
    // label gets what is left. In a checked row 200 wide it goes from 190 to 148.
    qreal end = width() - kPadding;
    if (entry_.checked) {
        AppIcons::paint(painter, QRectF(end - kCheckSize, middle - kCheckSize / 2.0, kCheckSize, kCheckSize),
                        AppIcons::check, ink);
        end -= kCheckSize + kTrailingGap;
    }
    if (!entry_.trailingText.isEmpty()) {
        TextStyle style = trailingStyle();
        style.color = muted;
        const TabularText line(style);
        const qreal advance = line.width(entry_.trailingText);
        const QFontMetricsF metrics(line.font());
        // Centres the line on `middle`: with an ascent of 12 and a descent of 4 the baseline lies
        // 4 below it.
        line.draw(painter, QPointF(end - advance, middle + (metrics.ascent() - metrics.descent()) / 2.0),
                  entry_.trailingText);
        end -= advance + kTrailingGap;
    }
    const int start = textStart();
    painter.setPen(ink);
    painter.setFont(font());
    const QString shown = fontMetrics().elidedText(entry_.text, Qt::ElideRight, int(end) - start);
    painter.drawText(QRectF(start, 0, end - start, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// Making the action active also takes the highlight away from the row that had it before.
void MenuEntryRow::enterEvent(QEnterEvent *event) {
    if (isEnabled())
        menu_.setActiveAction(&action_);
    QWidget::enterEvent(event);
}

void MenuEntryRow::mouseReleaseEvent(QMouseEvent *event) {
    // A release outside the row does not choose it, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        choose();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MenuEntryRow::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && isEnabled()) {
        choose();
        return;
    }
    // The arrow keys and Escape belong to the menu.
    event->ignore();
}

void MenuEntryRow::choose() {
    // The action is read out of the row before the menu closes, so the trigger no longer goes
    // through the row's members.
    QWidgetAction &action = action_;
    menu_.close();
    action.trigger();
}

QWidgetAction *addMenuEntry(QMenu &menu, MenuEntry entry, std::function<void()> onChosen) {
    auto *action = new QWidgetAction(&menu);
    action->setText(entry.text);
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checked);
    // The check only holds on a checkable action, so this must follow setCheckable.
    action->setChecked(entry.checked);
    // Moves the entry away, so the action's text and states have to be read from it before this.
    auto *row = new MenuEntryRow(menu, *action, std::move(entry));
    action->setDefaultWidget(row);
    // The highlight depends on the menu's active action, which can change without an event
    // reaching this row.
    QObject::connect(&menu, &QMenu::hovered, row, [row] { row->update(); });
    // Calling an empty function would throw, so without a callback nothing is connected.
    if (onChosen)
        QObject::connect(action, &QAction::triggered, &menu, [run = std::move(onChosen)] { run(); });
    menu.addAction(action);
    return action;
}

QWidgetAction *addMenuNote(QMenu &menu, const QString &text) {
    auto *action = new QWidgetAction(&menu);
    action->setText(text);
    action->setEnabled(false);
    action->setDefaultWidget(new MenuNote(text, &menu));
    menu.addAction(action);
    return action;
}

}  // namespace pelto
