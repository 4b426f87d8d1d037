/*
 * Shows the task list as a one-line header that opens a scrolling list beneath it. New tasks and a
 * change of the open state both go through showRows, which refreshes the header and then either
 * hides the list or builds its rows anew. fitList sizes the list to its rows up to kMaxListHeight,
 * and runs again on each resize because the rows' height depends on the width. The card itself
 * paints the surface, the outline and the hairline, so the child widgets stay transparent and keep
 * clear of the outline.
 */
#include "features/chat/ui/plan/pinned_todos.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/chat/ui/plan/plan_marks.h"
#include "features/chat/ui/plan/todo_list_view.h"
#include "l10n/plan_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

namespace pelto {

namespace {

constexpr int kPinnedHeaderHeight = 40;
constexpr int kPinnedPadX = 14;
constexpr int kPinnedIcon = 18;
constexpr int kPinnedChevron = 16;
constexpr int kPinnedGap = 8;
constexpr int kPinnedRadius = 12;
constexpr int kPinnedListBottom = 8;

}  // namespace

PinnedTodosHeader::PinnedTodosHeader(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", kPinnedRadius);
}

void PinnedTodosHeader::setTodos(const std::vector<tools::TodoItem> &todos, bool expanded) {
    count_ = PlanTexts::current().doneCount(doneCount(todos), int(todos.size()));
    // The open list already shows the current task, so the header drops it while expanded. The
    // pelto:: prefix is needed because the member currentTask() hides the free function of that
    // name.
    const tools::TodoItem *current = expanded ? nullptr : pelto::currentTask(todos);
    current_ = current ? current->content : QString();
    expanded_ = expanded;
    // The accessible name follows what the line shows: the count alone, or the count and the
    // current task joined by a comma.
    setAccessibleName(current_.isEmpty() ? count_ : count_ + QStringLiteral(", ") + current_);
    update();
}

// The 2 pixels taken off are the outline above the header and the row below it, which is the
// hairline when open and the bottom outline when collapsed.
QSize PinnedTodosHeader::sizeHint() const { return {320, kPinnedHeaderHeight - 2}; }

void PinnedTodosHeader::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PinnedTodosHeader::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PinnedTodosHeader::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || isDown()) {
        // The hover fills the line up to the card's rounded top (and bottom, while collapsed).
        QPainterPath shape =
            AppTheme::continuous(QRectF(parentWidget()->rect()).adjusted(1, 1, -1, -1), kPinnedRadius - 1);
        painter.setClipPath(shape.translated(-pos()));
        painter.fillRect(rect(), isDown() ? theme.interaction().highlight : theme.interaction().hover);
        painter.setClipping(false);
    }
    const int middle = height() / 2;
    int x = kPinnedPadX;
    AppIcons::paint(painter, QRectF(x, middle - kPinnedIcon / 2.0, kPinnedIcon, kPinnedIcon), PlanIcons::taskList,
                    scheme.onSurfaceVariant);
    x += kPinnedIcon + kPinnedGap;
    // Room for the chevron is set aside first. In a header 320 wide the text runs from x 40 to
    // 282; a count 60 wide ends at 100, and the task gets the 172 pixels from 110 on.
    const int right = width() - kPinnedPadX - kPinnedChevron - kPinnedGap;
    const QFont countFont = theme.text(TextRole::labelLarge).font;
    painter.setFont(countFont);
    painter.setPen(scheme.onSurface);
    const QFontMetrics countMetrics(countFont);
    const QString count = countMetrics.elidedText(count_, Qt::ElideRight, std::max(0, right - x));
    painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    x += countMetrics.horizontalAdvance(count) + 10;
    // The task takes what the count leaves, and is dropped when nothing is left.
    if (!current_.isEmpty() && x < right) {
        const QFont taskFont = theme.text(TextRole::bodyMedium).font;
        painter.setFont(taskFont);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(taskFont).elidedText(current_, Qt::ElideRight, right - x));
    }
    AppIcons::paint(
        painter,
        QRectF(width() - kPinnedPadX - kPinnedChevron, middle - kPinnedChevron / 2.0, kPinnedChevron, kPinnedChevron),
        expanded_ ? AppIcons::chevronDown : AppIcons::chevronUp, scheme.onSurfaceVariant);
}

PinnedTodos::PinnedTodos(std::vector<tools::TodoItem> todos, QWidget *parent)
    : QWidget(parent), todos_(std::move(todos)) {
    auto *column = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the outline that paintEvent draws.
    column->setContentsMargins(1, 1, 1, 1);
    // The hairline between the line and the open list.
    column->setSpacing(1);
    header_ = new PinnedTodosHeader(this);
    header_->setObjectName(QStringLiteral("pinnedTodosHeader"));
    header_->setFixedHeight(kPinnedHeaderHeight - 2);
    connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
    column->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pinnedTodosList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card's own surface shows through the list.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->hide();
    column->addWidget(scroll_);
    // The vertical policy is Fixed, so the panel's height follows its layout, and updateGeometry
    // has to announce each change of it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    showRows();
}

void PinnedTodos::setTodos(std::vector<tools::TodoItem> todos) {
    // An equal list returns early, which keeps the open rows and their scroll position; showRows
    // would replace the view.
    if (todos == todos_)
        return;
    todos_ = std::move(todos);
    showRows();
}

void PinnedTodos::setExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    showRows();
}

void PinnedTodos::showRows() {
    header_->setTodos(todos_, expanded_);
    if (!expanded_) {
        // A hidden widget takes no room or spacing in the layout, so the collapsed card is 1 + 38
        // + 1 = 40 high. The last rows stay in the hidden scroll area until the next opening
        // replaces them.
        scroll_->hide();
        if (auto *box = static_cast<QVBoxLayout *>(layout()))
            box->setContentsMargins(1, 1, 1, 1);
        updateGeometry();
        return;
    }
    auto *view = new PaintedElementView(todoRows(todos_, kPinnedPadX));
    view->setObjectName(QStringLiteral("pinnedTodoRows"));
    rows_ = view;
    // QScrollArea takes ownership of the new view and deletes the one it held, so pointers got
    // earlier from rows() are no longer valid after this.
    scroll_->setWidget(view);
    scroll_->show();
    if (auto *box = static_cast<QVBoxLayout *>(layout()))
        box->setContentsMargins(1, 1, 1, 1 + kPinnedListBottom);
    fitList();
}

void PinnedTodos::fitList() {
    if (!expanded_ || !rows_)
        return;
    // Before the scroll area has a width, the panel's own width less its two side margins stands
    // in for it.
    const int width = std::max(1, scroll_->width() > 0 ? scroll_->width() : this->width() - 2);
    const int content = rows_->heightForWidth(width);
    // Rows 140 high give a list of 140 with nothing to scroll; rows 320 high give 200. The open
    // card adds 49 to that: 40 for the header part, 8 below the list and 1 for the outline.
    scroll_->setFixedHeight(std::min(content, kMaxListHeight));
    updateGeometry();
}

void PinnedTodos::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitList();
}

void PinnedTodos::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPinnedRadius,
                              scheme.surfaceContainerLowest, scheme.outlineVariant);
    if (expanded_)
        painter.fillRect(QRect(1, kPinnedHeaderHeight - 1, width() - 2, 1), scheme.outlineVariant);
}

}  // namespace pelto
