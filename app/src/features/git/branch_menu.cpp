/*
 * Builds the parts of a branch menu: a text field that reports what is typed, a name filter, and
 * remote branches turned into menu actions under foldable headers. Nothing here links the field to
 * the filter: the field emits signals, and its user filters the names and passes the result on.
 * Fold state is not kept here either. It comes in as the set of open remotes, and pressing a
 * header runs the caller's toggle from the event loop, so each build of the menu reflects the
 * state it was given.
 */
#include "features/git/branch_menu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "l10n/app_localizations.h"
#include "l10n/branch_menu_texts.h"
#include "shared/theme/app_fields.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

QStringList filterBranches(const QStringList &branches, const QString &filter) {
    // Trimming touches only the ends, so a space inside the filter still has to match. " Fix "
    // becomes "fix" and keeps "bugfix/A" and "FIX-2".
    const QString needle = filter.trimmed().toLower();
    if (needle.isEmpty())
        return branches;
    QStringList kept;
    for (const QString &branch : branches)
        if (branch.toLower().contains(needle))
            kept.append(branch);
    return kept;
}

RemoteBranchGroups remoteBranchGroups(const QStringList &remoteBranches) {
    RemoteBranchGroups groups;
    for (const QString &branch : remoteBranches) {
        const qsizetype slash = branch.indexOf(u'/');
        const QString remote = slash < 0 ? branch : branch.left(slash);
        // A linear search over the groups keeps them in first-seen order, which a map would lose.
        // "origin/a", "fork/b", "origin/c" give origin with a and c, then fork with b; members
        // keep their full names, prefix included.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == remote; });
        if (group == groups.end())
            groups.emplace_back(remote, QStringList{branch});
        else
            group->second.append(branch);
    }
    return groups;
}

// ---- The filter field

BranchFilterField::BranchFilterField(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("branchFilter"));
    edit_->setPlaceholderText(BranchMenuTexts::current().filterHint());
    edit_->setFrame(false);
    edit_->setFont(AppTheme::current().text(TextRole::bodyMedium).font);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchPrefixIcon(edit_, AppIcons::search, 16, 10);
    // The filled shape is painted here; the field itself stays clear of it.
    edit_->setStyleSheet(edit_->styleSheet() +
                         QStringLiteral(" QLineEdit { background: transparent; border: none; padding-right: 30px; }"));
    edit_->installEventFilter(this);
    clear_ = new IconButton(AppIcons::close, AppLocalizations::current().sidebarClearSearch(), this, 14);
    clear_->setObjectName(QStringLiteral("clearFilter"));
    clear_->setFixedSize(28, 28);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->hide();
    // Clearing fires textChanged, which hides this button and emits changed with an empty text;
    // the focus then goes to the edit so typing can go on.
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        edit_->clear();
        edit_->setFocus(Qt::OtherFocusReason);
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString &text) {
        clear_->setVisible(!text.isEmpty());
        emit changed(text);
    });
    connect(edit_, &QLineEdit::returnPressed, this, &BranchFilterField::submitted);
}

bool BranchFilterField::eventFilter(QObject *watched, QEvent *event) {
    // Down is consumed here, so the edit never handles it. Focus events only schedule a repaint
    // and pass on, because the outline that shows the focus is drawn by this widget and not by the
    // edit.
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        emit leftDownwards();
        return true;
    }
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void BranchFilterField::resizeEvent(QResizeEvent *) {
    const QRect box = rect().adjusted(kSide, kTop, -kSide, -kTop);
    edit_->setGeometry(box);
    // QRect::right() is the last pixel inside, not the edge. At the hinted 268 by 40 the box spans
    // x 4 to 263, so the 28-pixel button lands at x 233, y 6.
    clear_->move(box.right() - 2 - clear_->width(), box.top() + (box.height() - clear_->height()) / 2);
}

void BranchFilterField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    // The extra half pixel puts a one-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    const QRectF box = QRectF(rect()).adjusted(kSide + 0.5, kTop + 0.5, -kSide - 0.5, -kTop - 0.5);
    AppTheme::paintContinuous(painter, box, 8, scheme.surfaceContainerHighest,
                              edit_->hasFocus() ? scheme.outline : QColor(Qt::transparent));
}

// ---- Group headers

namespace {

MenuRowLook headerLook(const QString &remote, int count, bool expanded, bool togglable) {
    MenuRowLook look;
    look.icon = expanded ? AppIcons::arrowDown : AppIcons::next;
    look.iconFollowsDirection = true;
    look.title = remote;
    look.titleMaxWidth = 220;
    look.trailingText = QString::number(count);
    look.choosable = togglable;
    return look;
}

}  // namespace

RemoteBranchGroupHeader::RemoteBranchGroupHeader(QString remote, int count, bool expanded, std::function<void()> toggle,
                                                 QWidget *parent)
    : MenuRow(headerLook(remote, count, expanded, bool(toggle)), parent), remote_(std::move(remote)), count_(count),
      expanded_(expanded), toggle_(std::move(toggle)) {
    setObjectName(QStringLiteral("remote-group:") + remote_);
    connect(this, &MenuRow::picked, this, [this] {
        // The toggle builds the menu again, which deletes this header: a copy runs it, later.
        const std::function<void()> toggle = toggle_;
        // Queued on the parent because Qt drops calls queued for a deleted object, and the header
        // may be gone by then.
        QMetaObject::invokeMethod(
            parentWidget(), [toggle] { toggle(); }, Qt::QueuedConnection);
    });
}

QList<QAction *> remoteBranchMenuItems(QMenu &menu, const QSet<QString> &expanded, bool filtering,
                                       const std::function<QAction *(QMenu &menu, const QString &branch)> &entry,
                                       const std::function<void(const QString &remote)> &toggle,
                                       const QStringList &remoteBranches) {
    // `filtering` only forces groups open and removes their toggle; names are not filtered here,
    // so the caller passes the list already narrowed, and header counts follow that list.
    QList<QAction *> added;
    for (const auto &[remote, branches] : remoteBranchGroups(remoteBranches)) {
        const bool open = filtering || expanded.contains(remote);
        std::function<void()> flip;
        // The name is copied into the closure, since the groups die with this loop while the
        // header keeps the closure.
        if (!filtering && toggle)
            flip = [toggle, name = remote] { toggle(name); };
        auto *header = new RemoteBranchGroupHeader(remote, int(branches.size()), open, std::move(flip), &menu);
        auto *action = new QWidgetAction(&menu);
        action->setDefaultWidget(header);
        action->setText(remote);
        menu.addAction(action);
        added.append(action);
        if (!open)
            continue;
        // `entry` has to add its action to the menu itself, as only headers are added here; a null
        // result is left out of the returned list.
        for (const QString &branch : branches)
            if (QAction *made = entry(menu, branch))
                added.append(made);
    }
    return added;
}

}  // namespace pelto
