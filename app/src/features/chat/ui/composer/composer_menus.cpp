/*
 * Puts small chips around the message box and builds the menu behind each chip at the moment it
 * opens. A press goes through toggle() to pressed(), which by default runs openMenu(): a new QMenu
 * is passed to the subclass's fill(), shown below the chip, and then opened() is called. Choices
 * leave through the callbacks in each chip's inputs. Folder choices first pass a home folder check
 * and a disk check that runs as a coroutine. Because such coroutines can outlive the widget that
 * started them, they hold it in a QPointer and test it after waiting. The branch chip also keeps
 * its lists between openings, so a menu can show the last known branches while new ones load.
 */
#include "features/chat/ui/composer/composer_menus.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMenu>
#include <QResizeEvent>
#include <QWidgetAction>
#include <qcoro/qcorosignal.h>

#include "agent/permissions/path_access.h"
#include "features/chat/chat_folders.h"
#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/sidebar/conversation_grouping.h"
#include "features/git/branch_menu.h"
#include "features/git/git_client.h"
#include "features/git/git_status_container.h"
#include "features/project/recent_folders_controller.h"
#include "l10n/branch_menu_texts.h"
#include "l10n/composer_menu_texts.h"
#include "shared/core/file_paths.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/menu_rows.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

constexpr char16_t kAddGlyph = 0xE0BB;
constexpr char16_t kRemoteBranchGlyph = 0xE0BC;

// False once the widget is destroyed, since the QPointer is then null, and also while it or a
// parent is hidden.
bool stillShown(const QPointer<QWidget> &context) { return context && context->isVisible(); }

}  // namespace

// ---- The folder dialog

QCoro::Task<void> chooseProjectFolder(QWidget *context, std::optional<QString> startFolder, FolderAction onChosen) {
    // The context may be destroyed while the dialog is open or the disk is being asked, so after
    // the first wait the code goes through this guard and not the raw pointer.
    const QPointer<QWidget> guard(context);
    if (!context)
        co_return;
    // The dialog is a child of the window and can be destroyed with it, so it is held in a
    // QPointer and tested again after the wait.
    QPointer<QFileDialog> dialog = new QFileDialog(context->window(), ComposerMenuTexts::current().chooseFolder(),
                                                   startFolder.value_or(QString()));
    dialog->setObjectName(QStringLiteral("projectFolderDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Where Qt draws the dialog itself (no desktop file chooser), the folders' names are all it
    // needs to show: the detail columns of files are empty for folders.
    dialog->setViewMode(QFileDialog::List);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // open() returns without waiting for the user, unlike exec(), so the result has to come from
    // the finished signal.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await finished;
    std::optional<QString> chosen;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().front();
        // The selection is copied out before this, and deletion is left to the event loop because
        // the code got here from one of the dialog's own signals.
        dialog->deleteLater();
    }
    if (!chosen || chosen->isEmpty())
        co_return;
    const QString folder = normalizePath(*chosen);
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    // This needs no answer from the disk, so it comes before the presence check. It judges the
    // normalized path, which is also the form handed to onChosen.
    if (holdsHomeDirectory(folder)) {
        if (stillShown(guard))
            showToast(guard, texts.homeFolderRefused());
        co_return;
    }
    QCoro::Task<FolderPresence> asking = folderPresence(folder);
    const FolderPresence presence = co_await asking;
    // onChosen may reach into the context's owner, so a context that has gone ends the task here.
    // One that is merely hidden still gets its choice; visibility matters to the toasts alone.
    if (!guard)
        co_return;
    if (presence != FolderPresence::present) {
        if (stillShown(guard))
            showToast(guard,
                      presence == FolderPresence::missing ? texts.noFolderAt(folder) : texts.folderNotChecked(folder));
        co_return;
    }
    if (onChosen)
        onChosen(folder);
}

// ---- Recent folders

namespace {

// The arguments are taken by value so that they live in the coroutine's frame: the menu row whose
// click started it may be deleted before the disk answers.
QCoro::Task<void> chooseRecent(QPointer<QWidget> context, QString folder, FolderAction choose, FolderAction remove) {
    QCoro::Task<FolderPresence> asking = folderPresence(folder);
    const FolderPresence presence = co_await asking;
    // The actions reach into the box the menu belongs to, which may have gone during the check.
    if (!context)
        co_return;
    switch (presence) {
    case FolderPresence::present:
        if (choose)
            choose(folder);
        break;
    case FolderPresence::missing:
        if (stillShown(context))
            showToast(context, ComposerMenuTexts::current().folderGone(folder));
        // The removal does not depend on the toast: a hidden context still has the missing folder
        // taken off the list.
        if (remove)
            remove(folder);
        break;
    case FolderPresence::unknown:
        // A disk that did not answer says nothing about the folder: it stays on the list.
        if (stillShown(context))
            showToast(context, ComposerMenuTexts::current().folderNotChecked(folder));
        break;
    }
}

}  // namespace

bool addRecentFolderItems(QMenu &menu, QWidget *context, const QStringList &candidates, FolderAction choose,
                          FolderAction remove) {
    // Filtering comes before anything is added, so a list holding nothing but the home folder
    // returns false and leaves no stray divider or heading in the menu.
    QStringList folders;
    for (const QString &folder : candidates)
        if (!holdsHomeDirectory(folder))
            folders << folder;
    if (folders.isEmpty())
        return false;
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    menu.addSeparator();
    addMenuHeading(menu, texts.recentFolders());
    // The rows capture this guard and not the raw pointer, so a late click or a slow check sees a
    // null pointer once the context has gone.
    const QPointer<QWidget> guard(context);
    for (const QString &folder : folders) {
        MenuRowLook look;
        look.icon = AppIcons::folder;
        look.title = folderName(folder);
        look.titleMaxWidth = 220;
        look.tooltip = folder;
        look.trailingButton = AppIcons::close;
        look.trailingButtonTooltip = texts.removeFromRecent();
        QWidgetAction *entry = addMenuRow(
            menu, look,
            [guard, folder, choose, remove] {
                // A QCoro task starts at the call and runs on after its Task object is dropped, so
                // letting this local go out of scope does not cancel the check.
                QCoro::Task<void> choosing = chooseRecent(guard, folder, choose, remove);
            },
            true,
            [folder, remove] {
                // The row's button removes the entry straight away; unlike choosing the row, it
                // asks nothing of the disk.
                if (remove)
                    remove(folder);
            });
        entry->defaultWidget()->setObjectName(QStringLiteral("recent:") + folder);
    }
    return true;
}

// ---- A chip with a menu

ComposerMenuChip::ComposerMenuChip(QWidget *parent) : QWidget(parent) {
    chip_ = new ComposerChip({}, this);
    // The wrapper takes over the chip's size policy, and the size hints below are forwarded too,
    // so a layout treats it as if it were the chip itself.
    setSizePolicy(chip_->sizePolicy());
    connect(chip_, &ComposerChip::clicked, this, &ComposerMenuChip::toggle);
}

ComposerMenuChip::~ComposerMenuChip() = default;

QSize ComposerMenuChip::sizeHint() const { return chip_->sizeHint(); }
QSize ComposerMenuChip::minimumSizeHint() const { return chip_->minimumSizeHint(); }

void ComposerMenuChip::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout manages the inner chip, so it has to be stretched over the wrapper by hand on each
    // resize.
    chip_->setGeometry(rect());
}

// The tooltip goes on the inner chip, which covers the wrapper, and the wrapper's own is cleared.
// A new label can change the wanted width, so updateGeometry() makes the parent layout ask for the
// size hint again.
void ComposerMenuChip::setLook(ComposerChip::Look look, const QString &tooltip) {
    chip_->setLook(std::move(look));
    chip_->setToolTip(tooltip);
    setToolTip(QString());
    updateGeometry();
}

void ComposerMenuChip::toggle() {
    if (menu_ && menu_->isVisible()) {
        menu_->close();
        return;
    }
    // The press that closed the open menu also reaches the chip: it must not open it again.
    if (QDateTime::currentMSecsSinceEpoch() - closedAt_ < 250 && chip_->underMouse())
        return;
    pressed();
}

// The order matters: menu_ is set before fill() and opened() because overrides reach the menu
// through menu(), and opened() comes after popUpBelow() so that it can work on a menu already on
// screen. A menu left from an earlier opening is scheduled for deletion first.
void ComposerMenuChip::openMenu() {
    if (menu_)
        menu_->deleteLater();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("composerMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    menu_ = menu;
    // The time is taken however the menu gets hidden, including by the close() in toggle(), so a
    // quick second press after that is ignored as well.
    connect(menu, &QMenu::aboutToHide, this, [this] { closedAt_ = QDateTime::currentMSecsSinceEpoch(); });
    fill(*menu);
    popUpBelow(*menu, *chip_);
    opened();
}

// ---- Modes

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// mode added later. Until then such a mode would share the search icon with plan.
char16_t modeGlyph(ComposerMode mode) {
    switch (mode) {
    case ComposerMode::ask:
        return AppIcons::askFirst;
    case ComposerMode::acceptEdits:
        return AppIcons::pencil;
    case ComposerMode::autoRun:
        return AppIcons::terminal;
    case ComposerMode::plan:
        break;
    }
    return AppIcons::search;
}

}  // namespace

ModeMenu::ModeMenu(Inputs inputs, QWidget *parent) : ComposerMenuChip(parent) {
    setObjectName(QStringLiteral("modeMenu"));
    setInputs(std::move(inputs));
}

// Redraws the chip but leaves an open menu as it is; the new modes and check mark appear at the
// next opening, when fill() reads inputs_.
void ModeMenu::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    const ComposerMode mode = inputs_.mode;
    ComposerChip::Look look;
    look.icon = modeGlyph(mode);
    if (!inputs_.compact)
        look.label = label(mode);
    // Set even in compact form, where the visible label is left out and the icon would otherwise
    // be the chip's only content.
    look.semanticLabel = label(mode);
    look.tint = color(mode, AppTheme::current().scheme());
    look.active = mode != ComposerMode::ask;
    look.trailingIcon = AppIcons::arrowDown;
    // A description "Asks first" with the key "Shift+Tab" gives "Asks first (Shift+Tab)"; with no
    // key the brackets are dropped too.
    const QString tip = inputs_.cycleKey.isEmpty()
                            ? description(mode)
                            : description(mode) + QStringLiteral(" (") + inputs_.cycleKey + QLatin1Char(')');
    setLook(look, tip);
}

void ModeMenu::fill(QMenu &menu) {
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    const AppColorScheme &scheme = AppTheme::current().scheme();
    addMenuHeading(menu, texts.modeHeading());
    for (const ComposerMode mode : inputs_.modes) {
        MenuRowLook look;
        look.icon = modeGlyph(mode);
        look.iconColour = color(mode, scheme);
        look.title = label(mode);
        look.subtitle = description(mode);
        look.checked = mode == inputs_.mode;
        // The row holds its own copy of the callback and does not capture the chip, so the
        // callback may call setInputs() and replace inputs_ while it is running.
        const std::function<void(ComposerMode)> select = inputs_.onSelected;
        addMenuRow(menu, look, [select, mode] {
            if (select)
                select(mode);
        });
    }
    // Without a shortcut there is nothing to hint at, so the divider is skipped along with the
    // line.
    if (inputs_.cycleKey.isEmpty())
        return;
    menu.addSeparator();
    auto *hint = new KeyHintLine;
    hint->setHints({{inputs_.cycleKey, texts.switchMode()}});
    hint->setContentsMargins(10, 6, 10, 6);
    addMenuView(menu, hint);
}

// ---- The add menu

namespace {

// "Choose folder…", "Don't use a folder" and the recent folders other than the chat's own.
void addFolderEntries(QMenu &menu, QWidget *context, const std::optional<QString> &folder, const QString &start,
                      const FolderChoice &choose, const QStringList &recent, const FolderAction &remove) {
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    const QPointer<QWidget> guard(context);
    MenuRowLook pickLook;
    pickLook.icon = AppIcons::folder;
    pickLook.title = texts.chooseFolderEllipsis();
    pickLook.tooltip = folder ? texts.commandsRunIn(*folder) : texts.noFolderTooltip();
    // Adapts the folder callback for the dialog and the recent rows, which always deliver a
    // folder. The empty value is kept for the entry below that drops the folder.
    const FolderAction chosen = [choose](const QString &picked) {
        if (choose)
            choose(picked);
    };
    // The dialog starts in the chat's folder if it has one, otherwise in the given start folder.
    addMenuRow(menu, pickLook, [guard, from = folder.value_or(start), chosen] {
        if (guard) {
            QCoro::Task<void> asking = chooseProjectFolder(guard, from, chosen);
        }
    });
    // There is something to drop only if a folder is set and isChatFolder() does not claim it;
    // otherwise the entry is left out.
    if (folder && !isChatFolder(folder)) {
        MenuRowLook none;
        none.icon = AppIcons::close;
        none.title = texts.noFolder();
        addMenuRow(menu, none, [choose] {
            if (choose)
                choose(std::nullopt);
        });
    }
    // With the folder "/work/a" and the recent list "/work/a", "/work/b", only "/work/b" is
    // offered. The match is by exact string. If nothing remains, addRecentFolderItems() adds no
    // divider or heading either.
    QStringList others = recent;
    if (folder)
        others.removeAll(*folder);
    addRecentFolderItems(menu, context, others, chosen, remove);
}

}  // namespace

AddMenu::AddMenu(Inputs inputs, QWidget *parent) : ComposerMenuChip(parent) {
    setObjectName(QStringLiteral("addMenu"));
    setInputs(std::move(inputs));
}

// The chip looks the same whatever the inputs are; they take effect when fill() reads them at the
// next opening.
void AddMenu::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    ComposerChip::Look look;
    look.icon = kAddGlyph;
    look.semanticLabel = ComposerMenuTexts::current().addFilesAndTools();
    setLook(look, ComposerMenuTexts::current().addFilesAndTools());
}

void AddMenu::fill(QMenu &menu) {
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    MenuRowLook attach;
    attach.icon = AppIcons::attach;
    attach.title = texts.attachFiles();
    addMenuRow(menu, attach, inputs_.onAttach);
    const auto addEntries = [&menu](const std::vector<Entry> &entries) {
        for (const Entry &entry : entries) {
            MenuRowLook look;
            look.icon = entry.icon;
            look.title = entry.label;
            addMenuRow(menu, look, entry.action);
        }
    };
    addEntries(inputs_.entries);
    if (!inputs_.moreEntries.empty()) {
        menu.addSeparator();
        addEntries(inputs_.moreEntries);
    }
    // Without this callback the whole folder section is left out, including the recent folders,
    // even if some were given.
    if (!inputs_.onChooseFolder)
        return;
    menu.addSeparator();
    addFolderEntries(menu, this, inputs_.folder, inputs_.startFolder, inputs_.onChooseFolder, inputs_.recentFolders,
                     inputs_.onRemoveRecentFolder);
}

// ---- The folder chips

ChooseFolderChip::ChooseFolderChip(Inputs inputs, QWidget *parent)
    : ComposerMenuChip(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("chooseFolderChip"));
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    ComposerChip::Look look;
    look.icon = AppIcons::folder;
    look.label = texts.chooseFolder();
    setLook(look, texts.noFolderTooltip());
}

void ChooseFolderChip::pressed() {
    // Applies the same home folder test as addRecentFolderItems(), so the two agree on whether
    // there is anything to list. A recent list with just the home folder therefore leads straight
    // to the dialog, not to a menu with a single entry.
    bool offersAny = false;
    for (const QString &folder : inputs_.recentFolders)
        offersAny = offersAny || !holdsHomeDirectory(folder);
    if (offersAny) {
        openMenu();
        return;
    }
    const FolderChoice choose = inputs_.onChooseFolder;
    QCoro::Task<void> asking = chooseProjectFolder(this, inputs_.startFolder, [choose](const QString &folder) {
        if (choose)
            choose(folder);
    });
}

void ChooseFolderChip::fill(QMenu &menu) {
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    const QPointer<QWidget> guard(this);
    const FolderChoice choose = inputs_.onChooseFolder;
    // The chip stands for having no folder yet, so its menu has no entry to drop one and no
    // current folder to take out of the recent list.
    const FolderAction chosen = [choose](const QString &folder) {
        if (choose)
            choose(folder);
    };
    MenuRowLook pick;
    pick.icon = AppIcons::folder;
    pick.title = texts.chooseFolderEllipsis();
    addMenuRow(menu, pick, [guard, from = inputs_.startFolder, chosen] {
        if (guard) {
            QCoro::Task<void> asking = chooseProjectFolder(guard, from, chosen);
        }
    });
    addRecentFolderItems(menu, this, inputs_.recentFolders, chosen, inputs_.onRemoveRecentFolder);
}

WorkingDirectoryChip::WorkingDirectoryChip(Inputs inputs, QWidget *parent)
    : ComposerMenuChip(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("workingDirectoryChip"));
    ComposerChip::Look look;
    look.icon = AppIcons::folder;
    look.label = folderName(inputs_.folder);
    look.active = true;
    setLook(look, ComposerMenuTexts::current().commandsRunIn(inputs_.folder));
}

void WorkingDirectoryChip::fill(QMenu &menu) {
    // The folder is passed twice, as the current folder and as the start folder. As it is always
    // set here, the dialog starts in it and the second value is never needed.
    addFolderEntries(menu, this, inputs_.folder, inputs_.folder, inputs_.onChooseFolder, inputs_.recentFolders,
                     inputs_.onRemoveRecentFolder);
}

// ---- The worktree's start branch

WorktreeBaseChip::WorktreeBaseChip(Inputs inputs, QWidget *parent)
    : ComposerMenuChip(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("worktreeBaseChip"));
    // With a shared status the label follows every change it signals. Otherwise the branch is read
    // once here and again by load() at each opening.
    if (inputs_.status) {
        connect(inputs_.status.get(), &GitStateContainer::changed, this, &WorktreeBaseChip::refreshLook);
    } else if (inputs_.git) {
        // No shared status to watch: the chip reads the branch once for its label.
        [](QPointer<WorktreeBaseChip> self, std::shared_ptr<const GitClient> git, QString folder) -> QCoro::Task<void> {
            // The lambda takes parameters and has no captures on purpose: the lambda object ends
            // with this statement, while parameters are moved into the coroutine's frame and
            // survive the wait. The shared pointer keeps the client alive for as long as the read
            // runs.
            QCoro::Task<std::optional<GitStatus>> reading = git->status(folder);
            std::optional<GitStatus> status;
            try {
                status = co_await reading;
            } catch (const std::exception &) {
            }
            // A failed read, an empty status or a chip that has gone leaves everything as it was.
            if (self && status) {
                self->current_ = status->branch;
                self->showLook();
            }
        }(this, inputs_.git, inputs_.folder);
    }
    // Draws the chip at once, before any read has finished: with neither a base nor a known
    // branch, the label is the general worktree text.
    refreshLook();
}

WorktreeBaseChip::~WorktreeBaseChip() = default;

std::optional<QString> WorktreeBaseChip::selectedBranch() const { return inputs_.base ? inputs_.base : current_; }

void WorktreeBaseChip::refreshLook() {
    if (inputs_.status) {
        const auto &state = inputs_.status->state();
        // Without data the last known branch stays, so the label does not flicker during a load.
        // Data that holds no status does clear it.
        if (state.hasData())
            current_ = state.value && *state.value ? (*state.value)->branch : std::nullopt;
    }
    showLook();
}

void WorktreeBaseChip::showLook() {
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    ComposerChip::Look look;
    look.icon = AppIcons::branch;
    look.label = selectedBranch().value_or(texts.worktree());
    look.active = true;
    look.trailingIcon = AppIcons::arrowDown;
    setLook(look, texts.worktreeBaseTooltip());
}

void WorktreeBaseChip::opened() {
    // Each opening starts with an empty filter and all remotes folded. rebuild() then shows the
    // lists kept from the last opening, and load() replaces them when its reads are done.
    filterText_.clear();
    if (filter_)
        filter_->clear();
    expanded_.clear();
    rebuild();
    if (inputs_.status)
        inputs_.status->refresh();
    QCoro::Task<void> loading = load();
}

QCoro::Task<void> WorktreeBaseChip::load() {
    const QPointer<WorktreeBaseChip> self(this);
    // A copy held by the coroutine, so the client outlives the chip if the chip is deleted during
    // a read.
    const std::shared_ptr<const GitClient> git = inputs_.git;
    if (!git)
        co_return;
    loading_ = true;
    std::optional<GitStatus> status;
    try {
        QCoro::Task<std::optional<GitStatus>> reading = git->status(inputs_.folder);
        status = co_await reading;
    } catch (const std::exception &) {
    }
    // Members may be touched again only after this test; the same holds after the waits further
    // down.
    if (!self)
        co_return;
    // If the status could not be read, the branch lists from an earlier load are kept and the menu
    // is not rebuilt.
    if (!status) {
        loading_ = false;
        co_return;
    }
    current_ = status->branch;
    // Both lists are read side by side and taken in together.
    QCoro::Task<QStringList> locals = git->branches(status->root);
    std::optional<QCoro::Task<QStringList>> remotes;
    if (!status->remotes.isEmpty())
        remotes.emplace(git->remoteBranches(status->root));
    std::optional<QStringList> local;
    // An empty list means the repository has no remotes, which counts as a successful read. No
    // value means that the list is still to come or that reading it failed.
    std::optional<QStringList> remote = status->remotes.isEmpty() ? std::optional(QStringList()) : std::nullopt;
    try {
        local = co_await locals;
    } catch (const std::exception &) {
    }
    if (remotes) {
        try {
            remote = co_await *remotes;
        } catch (const std::exception &) {
        }
    }
    if (!self)
        co_return;
    // If the local read fails, both lists end up empty, even when the remote read succeeded. If
    // only the remote read fails, the local branches are still shown.
    self->local_ = local.value_or(QStringList());
    self->remote_ = local && remote ? *remote : QStringList();
    self->loading_ = false;
    self->showLook();
    if (self->menu() && self->menu()->isVisible()) {
        self->rebuild();
        // The field is hidden while there are no branches, so it can take the focus only after
        // rebuild() has made it visible.
        if (self->filter_)
            self->filter_->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

void WorktreeBaseChip::fill(QMenu &menu) {
    filter_ = new BranchFilterField;
    // The text is kept in a member because rebuild() also runs for other reasons and has to apply
    // the same filter. The field itself survives a rebuild, so typing is not interrupted.
    connect(filter_, &BranchFilterField::changed, this, [this](const QString &text) {
        filterText_ = text;
        rebuild();
    });
    connect(filter_, &BranchFilterField::submitted, this, &WorktreeBaseChip::pickFirstMatch);
    connect(filter_, &BranchFilterField::leftDownwards, this, [this] {
        // Moves the focus from the field to the first row that is visible and accepts it, then
        // stops.
        if (QMenu *open = this->menu())
            for (MenuRow *row : open->findChildren<MenuRow *>(Qt::FindDirectChildrenOnly))
                if (row->isVisible() && row->focusPolicy() != Qt::NoFocus) {
                    row->setFocus(Qt::TabFocusReason);
                    return;
                }
    });
    // rebuild() relies on this order: the heading is action 0 and the field action 1, and
    // everything from 2 on is replaced. An action added before or between them means changing
    // those indexes.
    addMenuHeading(menu, ComposerMenuTexts::current().worktreeStartsFrom());
    QWidgetAction *field = addMenuView(menu, filter_);
    field->setObjectName(QStringLiteral("filterAction"));
}

void WorktreeBaseChip::rebuild() {
    QMenu *open = menu();
    // Reads and signals can arrive when no menu exists; the next opening draws from the members
    // anyway.
    if (!open)
        return;
    // Everything after the filter field goes and is made again from the lists and the filter.
    const QList<QAction *> actions = open->actions();
    // The loop walks a copy of the action list, so removing does not shift the indexes. Deletion
    // is deferred because rebuild() can be called from a row it is about to remove, as when a
    // remote is unfolded.
    for (qsizetype i = 2; i < actions.size(); ++i) {
        open->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    const ComposerMenuTexts texts = ComposerMenuTexts::current();
    const BranchMenuTexts branchTexts = BranchMenuTexts::current();
    const bool any = !local_.isEmpty() || !remote_.isEmpty();
    if (QAction *field = actions.value(1))
        field->setVisible(any);
    const std::optional<QString> current = current_;
    const std::optional<QString> selected = inputs_.base ? inputs_.base : current;
    // The current branch comes first and is not repeated: with "main" current and the list "dev",
    // "main", "fix", the order is "main", "dev", "fix". It is listed even before the branches have
    // loaded.
    QStringList locals;
    if (current)
        locals << *current;
    for (const QString &branch : local_)
        if (branch != current)
            locals << branch;
    const QStringList shownLocals = filterBranches(locals, filterText_);
    const QStringList shownRemotes = filterBranches(remote_, filterText_);
    // Spaces alone do not count as a filter. The note about no matches needs a real filter, so it
    // does not appear merely because the lists are still empty.
    const bool filtering = !filterText_.trimmed().isEmpty();
    if (filtering && shownLocals.isEmpty() && shownRemotes.isEmpty())
        addMenuNote(*open, branchTexts.noMatchingBranches());
    const auto entry = [this, selected, current, &texts](QMenu &menu, const QString &branch, char16_t icon) {
        MenuRowLook look;
        // The check mark and the tag are independent: with base "dev" and current branch "main",
        // "dev" is checked and "main" is tagged. Without a base, "main" carries both.
        look.icon = branch == selected ? AppIcons::check : icon;
        look.iconColour = branch == selected ? std::optional(AppTheme::current().scheme().primary) : std::nullopt;
        look.title = branch;
        look.titleMaxWidth = 240;
        if (branch == current)
            look.tag = texts.currentBranch();
        QWidgetAction *made = addMenuRow(menu, look, [this, branch] { pick(branch); });
        made->defaultWidget()->setObjectName(QStringLiteral("branch:") + branch);
        return made;
    };
    for (const QString &branch : shownLocals)
        entry(*open, branch, AppIcons::branch);
    if (!shownRemotes.isEmpty()) {
        addMenuView(*open, new BranchMenuLabel(branchTexts.remoteBranches()));
        remoteBranchMenuItems(
            *open, expanded_, filtering,
            [&entry](QMenu &menu, const QString &branch) { return entry(menu, branch, kRemoteBranchGlyph); },
            [this](const QString &remote) {
                // remove() reports whether the remote was in the set, so one call both folds an
                // open remote and tells when a closed one has to be added.
                if (!expanded_.remove(remote))
                    expanded_.insert(remote);
                rebuild();
            },
            shownRemotes);
    }
    // This last entry is added on every rebuild, so the worktree can be turned down even when no
    // branch could be read.
    open->addSeparator();
    MenuRowLook none;
    none.icon = AppIcons::close;
    none.title = texts.noWorktree();
    const std::function<void()> noWorktree = inputs_.onNoWorktree;
    addMenuRow(*open, none, noWorktree);
    // A shown menu takes the size its new rows need.
    if (open->isVisible())
        open->adjustSize();
}

void WorktreeBaseChip::pick(const QString &branch) {
    if (QMenu *open = menu())
        open->close();
    // Picking the current branch reports no base, so the choice keeps following whatever branch is
    // current: with "main" current, "main" gives an empty value and "dev" gives "dev". The chip
    // does not store the pick; it is passed to the callback alone.
    const std::function<void(std::optional<QString>)> changed = inputs_.onBaseChanged;
    if (changed)
        changed(branch == current_ ? std::nullopt : std::optional(branch));
}

void WorktreeBaseChip::pickFirstMatch() {
    // Local matches win, and remote ones are looked at only when there are none. With no match at
    // all nothing is picked and the menu stays open.
    QStringList matches = filterBranches(local_, filterText_);
    if (matches.isEmpty())
        matches = filterBranches(remote_, filterText_);
    if (!matches.isEmpty())
        pick(matches.front());
}

}  // namespace pelto
