#include "shared/widgets/quick_pick_dialog.h"

#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pelto {

QuickPickDialog::QuickPickDialog(QWidget *context, QLineEdit *field, const QString &hint,
                                 std::function<void(int)> onMove, std::function<void()> onSubmit, QWidget *list)
    : ModalDialog(context, Placement::top), field_(field), onMove_(std::move(onMove)), onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("quickPick"));
    setCardMargins(QMargins(24, 72, 24, 24));
    setMaximumCardSize(QSize(640, 480));
    setPreferredCardWidth(640);
    field_->setParent(card());
    field_->setPlaceholderText(hint);
    field_->setProperty("frameless", true);
    field_->setFont(AppTheme::current().text(TextRole::bodyLarge).font);
    field_->setMinimumHeight(52);
    searchPrefixIcon(field_, AppIcons::search, 20, 16);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit_)
            onSubmit_();
    });
    auto *divider = new QFrame(card());
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    content()->addWidget(field_);
    content()->addWidget(divider);
    // The list's rows keep a little room from the card's rounded edge.
    auto *frame = new QWidget(card());
    auto *inset = new QVBoxLayout(frame);
    inset->setContentsMargins(6, 6, 6, 6);
    inset->addWidget(list);
    content()->addWidget(frame, 1);
    view_ = qobject_cast<QAbstractItemView *>(list);
    if (view_ && view_->model()) {
        QAbstractItemModel *model = view_->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &QuickPickDialog::fitList);
        connect(model, &QAbstractItemModel::modelReset, this, &QuickPickDialog::fitList);
        connect(model, &QAbstractItemModel::layoutChanged, this, &QuickPickDialog::fitList);
        fitList();
    }
}

QuickPickDialog::~QuickPickDialog() {
    // The list goes with the card, after this part of the dialog is gone; its model's last signals
    // must not reach fitList then.
    if (view_ && view_->model())
        view_->model()->disconnect(this);
}

void QuickPickDialog::fitList() {
    // The card is at most 480 high; the field, the divider and the list's inset take the rest.
    constexpr int kMaxListHeight = 480 - 52 - 1 - 12;
    int rows = 0;
    for (int i = 0, n = view_->model()->rowCount(view_->rootIndex()); i < n && rows < kMaxListHeight; ++i)
        rows += std::max(0, view_->sizeHintForRow(i));
    const int frame = 2 * view_->frameWidth();
    view_->setFixedHeight(std::min(rows + frame, kMaxListHeight));
    relayOut();
}

bool QuickPickDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        // Key repeats arrive as further presses, so holding a key keeps moving.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            if (onMove_)
                onMove_(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return ModalDialog::eventFilter(watched, event);
}

}  // namespace pelto
