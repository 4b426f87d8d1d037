/*
 * Searches the stashed prompts and shows the matches in a modal dialog that hands back the one
 * picked. Rows reach the list through refresh(), which filters the controller's prompts by the
 * field's text and runs on each edit and on the controller's changed signal. The selected row is
 * held both in the dialog and in the list model, and refresh() and move() keep the two in step.
 * The delegate paints the rows and turns a click on the delete button into a removal, while other
 * clicks and Enter go to pick(). ask() opens the dialog, waits for it to finish and returns what
 * pick() stored.
 */
#include "features/chat/ui/composer/prompt_stash_dialog.h"

#include <QAbstractListModel>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "features/chat/prompt_stash_controller.h"
#include "features/chat/ui/transcript/message_time_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/picker_list.h"
#include "shared/widgets/reveal_row.h"

namespace pelto {

namespace {

constexpr int kStashDialogInset = 20;
constexpr int kStashRowPadX = 12;
constexpr int kStashDeleteSide = 28;
constexpr char16_t kStashDeleteGlyph = 0xE3C2;

}  // namespace

// The line break keeps the fields apart: searchPromptStash() splits the query at white space, so
// no word holds a line break and none can match across the end of one field and the start of the
// next.
QString stashHaystack(const StashedPrompt &prompt) {
    QStringList lines{prompt.text};
    for (const Attachment &attachment : prompt.attachments)
        lines.append(attachment.name());
    if (prompt.folder)
        lines.append(*prompt.folder);
    return lines.join(u'\n').toLower();
}

// A word matches anywhere inside the haystack, and the words may sit in different fields and in
// any order: "log fix" finds a prompt with the text "Fix the crash" and an attachment named
// "app.log".
std::vector<StashedPrompt> searchPromptStash(const std::vector<StashedPrompt> &prompts, const QString &query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return prompts;
    std::vector<StashedPrompt> matches;
    for (const StashedPrompt &prompt : prompts) {
        const QString haystack = stashHaystack(prompt);
        if (std::all_of(words.begin(), words.end(), [&](const QString &word) { return haystack.contains(word); }))
            matches.push_back(prompt);
    }
    return matches;
}

QString stashDetailLine(const StashedPrompt &prompt) {
    QStringList parts;
    if (prompt.folder && !prompt.folder->isEmpty()) {
        // Both slashes separate, so "/home/me/app" and "C:\work\app" each give "app", whichever
        // system the folder was named on.
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        const QStringList segments = prompt.folder->split(separators);
        parts.append(segments.last());
    }
    if (!prompt.attachments.empty())
        parts.append(RestoreTexts::current().attachedFiles(int(prompt.attachments.size())));
    parts.append(monthDayTimeLabel(prompt.createdAt));
    return parts.join(QStringLiteral(" · "));
}

// The matches the list shows, with the selected row.
class StashListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Rows and selection change inside one reset, so the view never paints the new rows with the
    // old selection. The row is stored as given; refresh() clamps it before the call.
    void setMatches(std::vector<StashedPrompt> matches, int selected) {
        beginResetModel();
        matches_ = std::move(matches);
        selected_ = selected;
        endResetModel();
    }
    const std::vector<StashedPrompt> &matches() const { return matches_; }
    int selected() const { return selected_; }
    // Repaints just the row that loses the highlight and the one that gains it: going from 2 to 3
    // emits dataChanged for those two rows. A number outside the list is stored but emits nothing.
    void setSelected(int selected) {
        if (selected == selected_)
            return;
        const int before = std::exchange(selected_, selected);
        for (const int row : {before, selected})
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row), index(row));
    }

    // A valid parent is itself a row, and rows of this flat list have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(matches_.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return matches_[std::size_t(index.row())].title();
        // The tool tip carries the whole text, since the row has room only for an elided title.
        if (role == Qt::ToolTipRole)
            return matches_[std::size_t(index.row())].text;
        return {};
    }

private:
    std::vector<StashedPrompt> matches_;
    int selected_ = 0;
};

namespace {

// QRect::right() is the last pixel inside the row. For a row with left 0, width 100 and height 60
// the button starts at 99 - 12 - 28 + 4 = 63 and ends at 90, with (60 - 28) / 2 = 16 pixels above
// it.
QRect deleteButtonIn(const QRect &row) {
    return QRect(row.right() - kStashRowPadX - kStashDeleteSide + 4, row.top() + (row.height() - kStashDeleteSide) / 2,
                 kStashDeleteSide, kStashDeleteSide);
}

// One stashed prompt: its title, the line under it, and the delete button at its end.
class StashRowDelegate : public QStyledItemDelegate {
public:
    // The parent has to be the view: editorEvent() casts parent() to reach the viewport it
    // repaints. The parent also owns the delegate, because setItemDelegate() takes no ownership.
    StashRowDelegate(StashListModel &model, std::function<void(const QString &id)> onDelete, QObject *parent)
        : QStyledItemDelegate(parent), model_(model), onDelete_(std::move(onDelete)) {}

    // The height is the same for all rows. refresh() sizes the list and move() scrolls it in steps
    // of kRowHeight, so another height here would break both.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width(), PromptStashDialog::kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        const StashedPrompt &prompt = model_.matches()[std::size_t(index.row())];
        // The same inset as in editorEvent() and deleteRect(), so that the button is hit where it
        // is painted.
        const QRect row = option.rect.adjusted(4, 2, -4, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight follows the model's own row, as the view runs with NoSelection and has no
        // selected state to offer. It wins over the hover.
        if (index.row() == model_.selected())
            AppTheme::paintContinuous(*painter, row, 8, theme.interaction().highlight);
        else if (option.state.testFlag(QStyle::State_MouseOver))
            AppTheme::paintContinuous(*painter, row, 8, theme.interaction().hover);
        const QRect button = deleteButtonIn(row);
        // Both text lines are elided to end 8 pixels before the button.
        const int textWidth = button.left() - 8 - (row.left() + kStashRowPadX);
        const TextStyle &title = theme.text(TextRole::bodyMedium);
        const TextStyle &detail = theme.text(TextRole::bodySmall);
        painter->setFont(title.font);
        painter->setPen(scheme.onSurface);
        painter->drawText(QRect(row.left() + kStashRowPadX, row.top() + 10, textWidth, 22),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(title.font).elidedText(prompt.title(), Qt::ElideRight, textWidth));
        painter->setFont(detail.font);
        painter->setPen(scheme.onSurfaceVariant);
        painter->drawText(QRect(row.left() + kStashRowPadX, row.top() + 32, textWidth, 18),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(detail.font).elidedText(stashDetailLine(prompt), Qt::ElideRight, textWidth));
        if (hoveredDelete_ == index.row())
            AppTheme::paintContinuous(*painter, button, 6, theme.interaction().hover);
        AppIcons::paint(*painter, QRectF(button).adjusted(6, 6, -6, -6), kStashDeleteGlyph, scheme.onSurfaceVariant);
        painter->restore();
    }

    // Does the hit testing for the button that paint() draws. Moves only update the hover and
    // return false, so the view still handles them. A press or release on the button returns true;
    // beside it the result is false and the click stays an ordinary row click.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        const QRect button = deleteButtonIn(option.rect.adjusted(4, 2, -4, -2));
        if (event->type() == QEvent::MouseMove) {
            const bool over = button.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
            const int hovered = over ? index.row() : -1;
            // Repaints only when the hovered button changes, not on each move. The whole viewport
            // is updated because the row that loses the hover can be another one than the row
            // under the pointer.
            if (hovered != hoveredDelete_) {
                hoveredDelete_ = hovered;
                if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                    view->viewport()->update();
            }
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress)
            return false;
        if (!button.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            return false;
        if (event->type() == QEvent::MouseButtonRelease && index.row() < model_.rowCount()) {
            // The view emits clicked after this release even though it was handled here. The flag
            // lets the dialog's clicked handler tell a deletion from a pick.
            deleteClicked_ = true;
            // The id is passed as a reference into the model's matches, which a refresh replaces,
            // so a callback that acts later has to copy it.
            onDelete_(model_.matches()[std::size_t(index.row())].id);
        }
        return true;
    }

    // Whether the click the view reports was on a delete button, which picks nothing.
    bool takeDeleteClick() { return std::exchange(deleteClicked_, false); }

    // The delete button's place in a row of the view.
    static QRect deleteRect(const QRect &rowRect) { return deleteButtonIn(rowRect.adjusted(4, 2, -4, -2)); }

private:
    StashListModel &model_;
    std::function<void(const QString &)> onDelete_;
    mutable int hoveredDelete_ = -1;
    bool deleteClicked_ = false;
};

}  // namespace

PromptStashDialog::PromptStashDialog(QWidget *context, PromptStashController &stash)
    : ModalDialog(context), stash_(stash) {
    setObjectName(QStringLiteral("promptStashDialog"));
    const ThemeData &theme = AppTheme::current();
    const RestoreTexts texts = RestoreTexts::current();
    auto *frame = new QWidget(card());
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(kStashDialogInset, 20, kStashDialogInset, kStashDialogInset);
    column->setSpacing(0);
    auto *heading = new QLabel(texts.stashedPrompts(), frame);
    heading->setFont(theme.text(TextRole::titleMedium).font);
    column->addWidget(heading);
    column->addSpacing(14);

    field_ = new QLineEdit(frame);
    field_->setObjectName(QStringLiteral("prompt-stash-field"));
    field_->setPlaceholderText(texts.searchStashedPrompts());
    field_->setClearButtonEnabled(true);
    searchPrefixIcon(field_, AppIcons::search);
    // The keyboard stays in the field: eventFilter() turns Up and Down into moves in the list,
    // which takes no focus itself.
    field_->installEventFilter(this);
    column->addWidget(field_);
    column->addSpacing(10);

    model_ = new StashListModel(this);
    list_ = new QListView(frame);
    list_->setObjectName(QStringLiteral("promptStashList"));
    list_->setModel(model_);
    setUpPickerList(*list_);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    // The list changes after the click that deletes, not under the view that handles it.
    auto *rows = new StashRowDelegate(
        *model_,
        [this](const QString &id) {
            // The lambda holds its own copy of the id, and with this as context object the call is
            // dropped if the dialog is destroyed first.
            QTimer::singleShot(0, this, [this, id] {
                // Nothing waits for the removal here. The list follows when the controller emits
                // changed, which runs refresh().
                QCoro::Task<void> removing = stash_.remove(id);
                Q_UNUSED(removing);
            });
        },
        list_);
    list_->setItemDelegate(rows);
    column->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this, rows](const QModelIndex &index) {
        if (!rows->takeDeleteClick())
            pick(index.row());
    });

    empty_ = new QLabel(frame);
    empty_->setObjectName(QStringLiteral("promptStashEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(96);
    empty_->setWordWrap(true);
    empty_->setFont(theme.text(TextRole::bodyMedium).font);
    empty_->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
    column->addWidget(empty_);
    column->addSpacing(16);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    close_ = new QPushButton(AppLocalizations::current().close(), frame);
    close_->setObjectName(QStringLiteral("close"));
    close_->setProperty("variant", QStringLiteral("text"));
    connect(close_, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(close_);
    column->addLayout(buttons);
    content()->addWidget(frame);
    setPreferredCardWidth(kWidth);
    setMaximumCardSize(QSize(kWidth, 16777215));

    connect(field_, &QLineEdit::textChanged, this, [this] {
        // Each new query selects its first match. The selection is reset before refresh(), which
        // hands it to the model, and the scroll bar after it, since refresh() puts the old scroll
        // position back.
        selection_ = 0;
        refresh();
        list_->verticalScrollBar()->setValue(0);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { pick(std::nullopt); });
    connect(&stash_, &PromptStashController::changed, this, &PromptStashDialog::refresh);
    refresh();
}

PromptStashDialog::~PromptStashDialog() = default;

const std::vector<StashedPrompt> &PromptStashDialog::matches() const { return model_->matches(); }

int PromptStashDialog::selection() const { return model_->selected(); }

QRect PromptStashDialog::deleteRect(int row) const {
    return StashRowDelegate::deleteRect(list_->visualRect(model_->index(row)));
}

// Rebuilds the list from the stash and the current query while keeping the selected row number and
// the scroll position, so that a deletion does not throw the user back to the top.
void PromptStashDialog::refresh() {
    const std::optional<std::vector<StashedPrompt>> &all = stash_.prompts();
    const std::vector<StashedPrompt> prompts = all ? *all : std::vector<StashedPrompt>();
    std::vector<StashedPrompt> found = searchPromptStash(prompts, field_->text());
    // Counted before found is moved into the model.
    const int count = int(found.size());
    // With five matches and row 4 selected, a deletion leaves four and the selection moves to 3.
    // Without matches the upper bound is held at 0, because clamp needs its bounds in order.
    selection_ = std::clamp(selection_, 0, std::max(0, count - 1));
    const int scroll = list_->verticalScrollBar()->value();
    model_->setMatches(std::move(found), selection_);
    // Six rows of 64 reach the limit of 384; from the seventh on the list scrolls.
    list_->setFixedHeight(std::min(count * kRowHeight, kMostListHeight));
    list_->setVisible(count > 0);
    list_->verticalScrollBar()->setValue(scroll);
    const RestoreTexts texts = RestoreTexts::current();
    // Tells an empty stash from a query that finds nothing. A stash without a value counts as
    // empty.
    empty_->setText(prompts.empty() ? texts.noStashedPrompts() : texts.noStashMatch());
    empty_->setVisible(count == 0);
    relayOut();
}

// Stops at either end instead of wrapping: Down on the last row leaves it selected. The matches
// are unchanged, so the model gets only the new row and needs no reset.
void PromptStashDialog::move(int delta) {
    const int count = int(matches().size());
    if (count == 0)
        return;
    selection_ = std::clamp(selection_ + delta, 0, count - 1);
    model_->setSelected(selection_);
    revealRow(list_->verticalScrollBar(), selection_, kRowHeight);
}

// A click passes its row, Enter passes none and takes the selected one. With no matches the call
// does nothing and the dialog stays open.
void PromptStashDialog::pick(std::optional<int> row) {
    const int count = int(matches().size());
    if (count == 0)
        return;
    // Stored before done(), because ask() reads picked() once the dialog has finished.
    picked_ = matches()[std::size_t(std::clamp(row.value_or(selection_), 0, count - 1))];
    done(true);
}

// Up and Down are consumed here, so the field's cursor never sees them; other keys go on to the
// base class and the field.
bool PromptStashDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            move(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<StashedPrompt>> PromptStashDialog::ask(QWidget *context, PromptStashController &stash) {
    // The pointer turns null if the dialog is destroyed during the wait, which then counts as no
    // choice. Close gives the same result, as picked_ stays empty.
    QPointer<PromptStashDialog> dialog = new PromptStashDialog(context, stash);
    dialog->open();
    dialog->field()->setFocus();
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->picked();
}

QCoro::Task<std::optional<StashedPrompt>> showPromptStashDialog(QWidget *context, PromptStashController &stash) {
    return PromptStashDialog::ask(context, stash);
}

}  // namespace pelto
