/*
 * Lays out and paints a task list: a row pairs a text block with a state mark it paints itself,
 * and the list view stacks a heading over a column of such rows. A row's font, text colour, mark
 * and mark colour come from the item's status through `taskLook`, both on construction and on
 * paint. Changed tasks lead to a rebuild of the whole column, which also replaces the heading
 * pointer.
 */
#include "features/chat/ui/plan/todo_list_view.h"

#include <QPainter>

#include "features/chat/ui/plan/plan_marks.h"
#include "l10n/plan_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kTodoMark = 16;
constexpr int kTodoMarkGap = 10;
constexpr int kTodoRowPadY = 4;
constexpr qreal kTodoLineHeight = 1.45;
constexpr int kTodoListBottom = 10;

QFont taskFont(const TaskLook &look) {
    QFont font = AppTheme::current().text(TextRole::bodyMedium).font;
    font.setWeight(QFont::Weight(AppTheme::textWeight(look.weight, font.pixelSize())));
    font.setStrikeOut(look.struck);
    return font;
}

}  // namespace

TodoRow::TodoRow(tools::TodoItem item, int padX) : item_(std::move(item)), padX_(padX) {
    // Reads `item_`, because the parameter was already moved from in the initializer list.
    const TaskLook look = taskLook(item_.status);
    text_ = std::make_unique<TextBlockElement>(TextBlockStyle{taskFont(look), look.textColor, kTodoLineHeight, 0, true},
                                               item_.content);
}

int TodoRow::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    // Takes both insets, the mark and its gap off the width: 400 with a `padX_` of 12 leaves 350.
    // At least 1 is passed on, however narrow the row is.
    const int textWidth = std::max(1, width - 2 * padX_ - kTodoMark - kTodoMarkGap);
    height_ = text_->heightForWidth(textWidth) + 2 * kTodoRowPadY;
    return height_;
}

void TodoRow::paint(QPainter &painter, const QRect &clip) {
    const TaskLook look = taskLook(item_.status);
    // The mark sits on the middle of the text's first line.
    const QFontMetricsF metrics(taskFont(look));
    // With a font height of 20 the line is 29 high, so the mark's top lands at 4 + (29 - 16) / 2 =
    // 10.5.
    const qreal firstLine = metrics.height() * kTodoLineHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(padX_, kTodoRowPadY + (firstLine - kTodoMark) / 2, kTodoMark, kTodoMark), look.mark,
                    look.markColor);
    const QPoint at(padX_ + kTodoMark + kTodoMarkGap, kTodoRowPadY);
    painter.translate(at);
    // The painter's origin now sits at `at`, so the clip is shifted back by the same amount to
    // match the text's coordinates.
    text_->paint(painter, clip.translated(-at));
    painter.restore();
}

std::unique_ptr<ElementColumn> todoRows(const std::vector<tools::TodoItem> &todos, int padX) {
    auto rows = std::make_unique<ElementColumn>();
    for (const tools::TodoItem &item : todos)
        rows->add(std::make_unique<TodoRow>(item, padX));
    return rows;
}

TodoListView::TodoListView(std::vector<tools::TodoItem> todos) : todos_(std::move(todos)) { build(); }

void TodoListView::setTodos(std::vector<tools::TodoItem> todos) {
    if (todos == todos_)
        return;
    todos_ = std::move(todos);
    build();
}

void TodoListView::build() {
    ElementColumn &parts = column();
    // Without emptying the column first, a later `setTodos` would append a second heading and its
    // rows below the old ones.
    while (parts.count() > 0)
        parts.take(parts.count() - 1);
    const PlanTexts texts = PlanTexts::current();
    auto heading = std::make_unique<PanelHeading>(PlanIcons::taskList, texts.tasks,
                                                  texts.doneCount(doneCount(todos_), int(todos_.size())));
    // The pointer is taken before ownership moves into the column; `heading()` dereferences it, so
    // each build has to set it again.
    heading_ = heading.get();
    parts.add(std::move(heading));
    parts.add(todoRows(todos_, kPadX));
    parts.setBottomSpace(kTodoListBottom);
}

}  // namespace pelto
