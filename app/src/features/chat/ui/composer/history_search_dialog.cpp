/*
 * Lets the user search the messages sent before and pick one. Each edit of the field runs
 * search(), which refills matches_ and the list together, so a row number means the same message
 * in both. The list shows a collapsed form, while pick() hands out the message unchanged. The
 * keyboard focus stays in the field, and the event filter turns its arrow keys, Ctrl+R and Enter
 * into moves and picks. showHistorySearchDialog opens the dialog, waits for it to finish and then
 * reads the result.
 */
#include "features/chat/ui/composer/history_search_dialog.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/composer_input_texts.h"
#include "shared/core/text_trim.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/picker_list.h"
#include "shared/widgets/reveal_row.h"

namespace pelto {

namespace {

// Every run of white space, line breaks included, as one blank.
QString historyOnOneLine(const QString &text) {
    QString shown;
    shown.reserve(text.size());
    // Remembers a run of blanks until the next visible character. Blanks at the end are therefore
    // never written, and those at the start are dropped by the check for empty text: "  a \n b "
    // becomes "a b".
    bool blank = false;
    for (const QChar c : text) {
        if (isTrimmedBlank(c.unicode())) {
            blank = true;
            continue;
        }
        if (blank && !shown.isEmpty())
            shown += u' ';
        blank = false;
        shown += c;
    }
    return shown;
}

// At most two lines of the collapsed text, the second cut with an ellipsis.
class HistoryRowPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same height for each row, whatever its text, because search() and showSelection() reckon
    // with kRowHeight as well.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {HistorySearchDialog::kWidth - 48, HistorySearchDialog::kRowHeight};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        painter->save();
        const QRect row = paintPickerRowBackdrop(*painter, option);
        const QFont font = theme.text(TextRole::bodyMedium).font;
        const QFontMetricsF metrics(font);
        const QRectF box = QRectF(row).adjusted(12, 0, -12, 0);
        QTextLayout layout(index.data(Qt::DisplayRole).toString(), font);
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        // Lines can be created only between beginLayout() and endLayout(). The first needs its
        // width before the second is made, since that width decides where the second begins.
        QTextLine first = layout.createLine();
        QTextLine second;
        if (first.isValid()) {
            first.setLineWidth(box.width());
            second = layout.createLine();
            if (second.isValid())
                second.setLineWidth(box.width());
        }
        layout.endLayout();
        const int lines = second.isValid() ? 2 : 1;
        const qreal height = lines * metrics.lineSpacing();
        // Centres the one or two lines in the row: with a box 50 high and a line spacing of 20,
        // one line starts 15 below the top and two start 5 below it.
        qreal y = box.top() + (box.height() - height) / 2;
        painter->setFont(font);
        painter->setPen(scheme.onSurface);
        if (first.isValid()) {
            // Taking off first.y() cancels the line's own offset within the layout, so its top
            // lands on y.
            first.draw(painter, QPointF(box.left(), y - first.y()));
            y += metrics.lineSpacing();
        }
        if (second.isValid()) {
            // Takes everything from the second line's start to the end of the text, not just what
            // fits on that line. Otherwise elidedText would see nothing too long and add no
            // ellipsis.
            const QString rest = layout.text().mid(second.textStart());
            // drawText places the baseline, not the top as the first line's draw does, hence the
            // added ascent.
            painter->drawText(QPointF(box.left(), y + metrics.ascent()),
                              metrics.elidedText(rest, Qt::ElideRight, box.width()));
        }
        painter->restore();
    }
};

}  // namespace

HistorySearchDialog::HistorySearchDialog(QWidget *context, const InputHistory &history, const QString &query)
    : ModalDialog(context), history_(history) {
    setObjectName(QStringLiteral("historySearchDialog"));
    const ThemeData &theme = AppTheme::current();
    const ComposerInputTexts texts = ComposerInputTexts::current();
    auto *body = new QWidget(card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 22, 20, 16);
    column->setSpacing(0);
    auto *heading = new QLabel(texts.previousMessages, body);
    heading->setFont(theme.text(TextRole::titleMedium).font);
    column->addWidget(heading);
    column->addSpacing(14);

    field_ = new QLineEdit(query, body);
    field_->setObjectName(QStringLiteral("history-search-field"));
    field_->setPlaceholderText(texts.searchWhatYouSent);
    field_->setClearButtonEnabled(false);
    // The filter sees the keys before the field does, so the list can be steered while the user
    // goes on typing.
    field_->installEventFilter(this);
    column->addWidget(field_);
    column->addSpacing(10);

    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("historyMatches"));
    setUpPickerList(*list_);
    // Clicking a row must not take the focus from the field, where the keys are handled.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setItemDelegate(new HistoryRowPainter(list_));
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(list_->row(item)); });
    column->addWidget(list_);

    empty_ = new QLabel(texts.noMatchingMessage, body);
    empty_->setObjectName(QStringLiteral("noHistoryMatch"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setFont(theme.text(TextRole::bodyMedium).font);
    empty_->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
    empty_->setMinimumHeight(kRowHeight + 24);
    column->addWidget(empty_);
    column->addSpacing(12);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    close_ = new QPushButton(AppLocalizations::current().close(), body);
    close_->setObjectName(QStringLiteral("close"));
    close_->setProperty("variant", QStringLiteral("text"));
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(close_);
    column->addLayout(buttons);
    content()->addWidget(body);
    setPreferredCardWidth(kWidth);
    setMaximumCardSize(QSize(kWidth, 16777215));

    // Connected after the field got its first query, so that text sets off no search; the direct
    // call below fills the list once everything it touches exists.
    connect(field_, &QLineEdit::textChanged, this, &HistorySearchDialog::search);
    search();
}

void HistorySearchDialog::search() {
    matches_ = history_.search(field_->text());
    // Back to the first match, since the old row may lie beyond the end of the new list.
    selection_ = 0;
    list_->clear();
    for (const QString &match : matches_) {
        auto *item = new QListWidgetItem(historyOnOneLine(match), list_);
        item->setData(Qt::AccessibleTextRole, historyOnOneLine(match));
    }
    const int rows = std::min<int>(int(matches_.size()), kVisibleRows);
    // The list is as high as its rows, up to kVisibleRows, and scrolls beyond that. Three matches
    // give 3 * kRowHeight + 2, and none give 0, when the label takes the list's place.
    list_->setFixedHeight(rows * kRowHeight + (rows > 0 ? 2 : 0));
    list_->setVisible(!matches_.isEmpty());
    empty_->setVisible(matches_.isEmpty());
    list_->verticalScrollBar()->setValue(0);
    showSelection();
    // Comes last, as the list's height and what is visible have just changed.
    relayOut();
}

void HistorySearchDialog::showSelection() {
    if (matches_.isEmpty())
        return;
    list_->setCurrentRow(selection_);
    revealRow(list_->verticalScrollBar(), selection_, kRowHeight);
}

void HistorySearchDialog::move(int delta) {
    if (matches_.isEmpty())
        return;
    // Stops at both ends instead of wrapping: with 5 matches and row 4 selected, a step down gives
    // clamp(5, 0, 4) = 4. The check for no matches has to come first, because clamp is undefined
    // when the upper bound is -1.
    selection_ = std::clamp(selection_ + delta, 0, int(matches_.size()) - 1);
    showSelection();
}

void HistorySearchDialog::pick(int row) {
    // QListWidget::row gives -1 for an item it doesn't hold. A dialog already finished keeps its
    // first pick, so a second click can't replace it.
    if (row < 0 || row >= matches_.size() || isFinished())
        return;
    // Set before done(), because the waiting coroutine reads the result once the dialog has
    // finished.
    result_ = matches_[row];
    done(true);
}

bool HistorySearchDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keeps only these four modifiers, so that others, such as the keypad's, don't spoil the
        // comparison below.
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_Down) {
            move(1);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            move(-1);
            return true;
        }
        // Steps to the next match as the down arrow does. Control must be held alone: Ctrl+Shift+R
        // goes on to the base class.
        if (key->key() == Qt::Key_R && held == Qt::ControlModifier) {
            move(1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is swallowed even when nothing matches, so it goes no further than this
            // filter.
            if (!matches_.isEmpty())
                pick(selection_);
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> showHistorySearchDialog(QWidget *context, const InputHistory &history,
                                                            QString query) {
    // The guarded pointer becomes null if the dialog is destroyed during the wait, for instance
    // along with its parent; the check after the wait then gives no message instead of reading a
    // dead object.
    QPointer<HistorySearchDialog> dialog = new HistorySearchDialog(context, history, query);
    dialog->open();
    dialog->field()->setFocus();
    // Puts the caret behind the given query without selecting it, so typing extends the query
    // rather than replacing it.
    dialog->field()->end(false);
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace pelto
