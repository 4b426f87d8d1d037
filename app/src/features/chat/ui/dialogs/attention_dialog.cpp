/*
 * Builds a modal list of chats and turns the row the user picks into a chat id. The constructor
 * copies each entry into a list item under custom data roles, and the row painter reads those
 * roles back when it draws. Item i is built from entries_[i], and pick() relies on that match, so
 * sorting or filtering one without the other would return the wrong chat. pick() stores the id
 * before it ends the dialog, because ask() sleeps until the dialog finishes and then reads
 * result().
 */
#include "features/chat/ui/dialogs/attention_dialog.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "features/chat/ui/sidebar/chat_activity_mark.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_management_texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/picker_list.h"

namespace pelto {

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 480;
constexpr int kVisibleRows = 7;
// The roles start above Qt::UserRole so they can't collide with the ones Qt itself uses. The
// constructor writes them and AttentionRowPainter reads them, so both must agree on what each
// holds.
constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kSubtitleRole = Qt::UserRole + 2;
constexpr int kActivityRole = Qt::UserRole + 3;

// Without a default case the compiler can warn when a kind is added and not mapped. The return
// after the switch only serves a value outside the enum.
ChatActivity markOf(AttentionKind kind) {
    switch (kind) {
    case AttentionKind::awaitingApproval:
        return ChatActivity::awaitingApproval;
    case AttentionKind::failed:
        return ChatActivity::failed;
    case AttentionKind::finished:
        return ChatActivity::unread;
    case AttentionKind::running:
        return ChatActivity::generating;
    }
    return ChatActivity::none;
}

// Paints each row: the kind's mark in a 36-px box, the title and the subtitle, each on one line.
class AttentionRowPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height must stay the same kRowHeight that the constructor multiplies to fix the list's
    // height; otherwise rows would be cut off or leave a gap.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {kMinWidth, AttentionDialog::kRowHeight};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        painter->save();
        const QRect row = paintPickerRowBackdrop(*painter, option);
        const QRectF mark(row.left() + 4, row.top(), ChatActivityMark::kWidth, row.height());
        ChatActivityMark::paint(*painter, mark, ChatActivity(index.data(kActivityRole).toInt()), 0, scheme);
        // With the 36-px mark starting 4 px in, the mark ends at 40 and the text starts at 48,
        // which leaves 8 px between them.
        const QRect text = row.adjusted(ChatActivityMark::kWidth + 12, 6, -12, -6);
        const TextStyle &title = theme.text(TextRole::bodyLarge);
        const TextStyle &subtitle = theme.text(TextRole::bodySmall);
        painter->setFont(title.font);
        painter->setPen(scheme.onSurface);
        const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
        painter->drawText(
            top, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(title.font).elidedText(index.data(kTitleRole).toString(), Qt::ElideRight, top.width()));
        painter->setFont(subtitle.font);
        painter->setPen(scheme.onSurfaceVariant);
        // QRect::bottom() is top + height - 1, so the + 1 starts this line right under the first.
        // It takes the remaining height, so an odd height loses no pixel: 41 splits into 20 and
        // 21.
        const QRect bottom(text.left(), top.bottom() + 1, text.width(), text.height() - top.height());
        painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(subtitle.font)
                              .elidedText(index.data(kSubtitleRole).toString(), Qt::ElideRight, bottom.width()));
        // The view uses the same painter for other rows, so the font and pen set here must not
        // leak out.
        painter->restore();
    }
};

}  // namespace

QString AttentionDialog::subtitle(const AttentionEntry &entry) {
    const ChatManagementTexts texts = ChatManagementTexts::current();
    QString label;
    switch (entry.kind) {
    case AttentionKind::awaitingApproval:
        label = texts.attentionAwaitingApproval();
        break;
    case AttentionKind::failed:
        label = texts.attentionFailed();
        break;
    case AttentionKind::finished:
        label = texts.attentionFinished();
        break;
    case AttentionKind::running:
        label = texts.attentionRunning();
        break;
    }
    if (entry.chat && entry.chat->workingDirectory && !entry.chat->workingDirectory->isEmpty()) {
        // cleanPath drops a trailing slash, without which the last section would be empty:
        // "/work/site/" becomes "/work/site" and gives "site". The root "/" still gives an empty
        // name, so the label then stays the kind alone.
        const QString folder = QDir::cleanPath(*entry.chat->workingDirectory).section(u'/', -1);
        if (!folder.isEmpty())
            label += QStringLiteral(" · ") + folder;
    }
    return label;
}

// `entries` is moved from in the initializer list, so the body must read entries_.
AttentionDialog::AttentionDialog(QWidget *context, std::vector<AttentionEntry> entries)
    : ModalDialog(context), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("attentionDialog"));
    const ThemeData &theme = AppTheme::current();
    const ChatManagementTexts texts = ChatManagementTexts::current();
    auto *body = new QWidget(card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 22, 8, 16);
    column->setSpacing(0);
    auto *heading = new QLabel(texts.attentionTitle(), body);
    heading->setFont(theme.text(TextRole::titleMedium).font);
    heading->setContentsMargins(16, 0, 16, 0);
    column->addWidget(heading);
    column->addSpacing(12);
    // list_ stays null in this branch, which is how ask() knows to focus the close button instead.
    if (entries_.empty()) {
        auto *none = new QLabel(texts.attentionNone(), body);
        none->setObjectName(QStringLiteral("noneNeedsYou"));
        none->setWordWrap(true);
        none->setFont(theme.text(TextRole::bodyMedium).font);
        none->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
        none->setContentsMargins(16, 0, 16, 16);
        column->addWidget(none);
    } else {
        list_ = new QListWidget(body);
        list_->setObjectName(QStringLiteral("attentionList"));
        setUpPickerList(*list_);
        // A view doesn't take ownership of its delegate, so the list is made its parent to have it
        // deleted along with it.
        list_->setItemDelegate(new AttentionRowPainter(list_));
        for (const AttentionEntry &entry : entries_) {
            // Passing the list appends the item at once, which keeps rows in the order of
            // entries_. Every entry must carry a chat, as its title is read without a check.
            auto *item = new QListWidgetItem(list_);
            item->setData(kTitleRole, entry.chat->title);
            item->setData(kSubtitleRole, subtitle(entry));
            item->setData(kActivityRole, int(markOf(entry.kind)));
            // The visible text is painted from custom roles and the item has no display text, so a
            // screen reader gets its words from here.
            item->setData(Qt::AccessibleTextRole, entry.chat->title + QStringLiteral(", ") + subtitle(entry));
        }
        // Two entries give 2 * 52 + 4 = 108 px; nine are held to seven rows, 7 * 52 + 4 = 368 px,
        // and the rest scroll.
        list_->setFixedHeight(std::min<int>(int(entries_.size()), kVisibleRows) * kRowHeight + 4);
        // A current row from the start lets Enter pick the first chat without an arrow key first.
        list_->setCurrentRow(0);
        // Enter raises itemActivated, and on some platforms a click does too, so one click can
        // reach pick() twice.
        connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { pick(list_->row(item)); });
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(list_->row(item)); });
        column->addWidget(list_);
        column->addSpacing(12);
    }
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    close_ = new QPushButton(AppLocalizations::current().close(), body);
    close_->setObjectName(QStringLiteral("close"));
    close_->setProperty("variant", QStringLiteral("text"));
    connect(close_, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(close_);
    column->addLayout(buttons);
    content()->addWidget(body);
    setPreferredCardWidth(kMaxWidth);
    // Only the width is bound; the height is Qt's largest widget size, which means no limit.
    setMaximumCardSize(QSize(kMaxWidth, 16777215));
}

// Ignores a row outside entries_, such as the -1 that QListWidget::row() gives for an item it
// doesn't hold, and a second signal once the dialog has finished. The sign is tested before the
// cast to size_t, which would turn -1 into a huge number.
void AttentionDialog::pick(int row) {
    if (row < 0 || size_t(row) >= entries_.size() || isFinished())
        return;
    result_ = entries_[size_t(row)].chat->id;
    done(true);
}

QCoro::Task<std::optional<QString>> AttentionDialog::ask(QWidget *context, std::vector<AttentionEntry> entries) {
    // The dialog can be destroyed with its parent while the coroutine sleeps. QPointer then turns
    // null, and the check after the wait answers with no chat instead of reading a deleted object.
    QPointer<AttentionDialog> dialog = new AttentionDialog(context, std::move(entries));
    dialog->open();
    if (dialog->list())
        dialog->list()->setFocus();
    else
        dialog->closeButton()->setFocus();
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
    if (!dialog)
        co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace pelto
