#pragma once
// The chips of the message box that open a menu: the chat's mode, the add menu (files, stashed
// prompts, the chat's folder), the folder chips under the box with the recent folders, and the
// branch a new chat's worktree starts from. Every menu opens 4 px below its chip; pressing the chip
// again closes it. Also the folder dialog with the app's rules on which folders a project may be.

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/ui/composer/composer_chrome.h"
#include "features/chat/ui/composer/composer_mode.h"
#include "features/git/branch_menu.h"

#include <QMenu>

namespace pelto {

class BranchFilterField;
class GitClient;
class GitStatusContainer;

using FolderChoice = std::function<void(const std::optional<QString> &folder)>;
using FolderAction = std::function<void(const QString &folder)>;

// Opens the system's folder dialog at `startFolder` (none: where the dialog likes) and hands the
// chosen folder to `onChosen`. The home folder and the folders that hold it are refused with a
// toast, and so is a folder that is not there or could not be checked in time (asked off the UI
// thread); a cancelled dialog does nothing. Toasts show only while `context` is still shown.
// Completes when the dialog has closed and the choice was handled.
QCoro::Task<void> chooseProjectFolder(QWidget *context, std::optional<QString> startFolder, FolderAction onChosen);

// Adds the recent folders to `menu`: a divider, the heading "Recent folders" and one entry per
// folder, each with a button that removes it from the list. Folders that are the home folder or
// hold it are left out; with none left nothing is added and false is returned. Choosing a folder
// that is no longer there removes it with a toast instead; one the disk did not answer for in time
// stays, with a toast that it couldn't be checked. Nothing runs once `context` has gone.
bool addRecentFolderItems(QMenu &menu, QWidget *context, const QStringList &candidates, FolderAction choose,
                          FolderAction remove);

// A composer chip that opens a menu built afresh on each opening.
class ComposerMenuChip : public QWidget {
    Q_OBJECT
public:
    explicit ComposerMenuChip(QWidget *parent = nullptr);
    ~ComposerMenuChip() override;

    ComposerChip *chip() const { return chip_; }
    // The open menu, or null.
    QMenu *menu() const { return menu_; }
    // Opens the menu, or closes it when it is open.
    void toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void setLook(ComposerChip::Look look, const QString &tooltip);
    // What pressing the chip does while the menu is closed; opening the menu unless overridden.
    virtual void pressed() { openMenu(); }
    void openMenu();
    virtual void fill(QMenu &menu) = 0;
    virtual void opened() {}

private:
    ComposerChip *chip_;
    QPointer<QMenu> menu_;
    qint64 closedAt_ = 0;
};

// The chat's permission mode and its menu of modes.
class ModeMenu : public ComposerMenuChip {
    Q_OBJECT
public:
    struct Inputs {
        ComposerMode mode = ComposerMode::ask;
        std::vector<ComposerMode> modes;
        std::function<void(ComposerMode)> onSelected;
        bool compact = false;
        QString cycleKey;  // the cycle-mode shortcut's keys; empty: not shown
    };

    explicit ModeMenu(Inputs inputs, QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return inputs_; }

protected:
    void fill(QMenu &menu) override;

private:
    Inputs inputs_;
};

// The add chip: attach files, the given entries (the stashed prompts), and the chat's folder.
class AddMenu : public ComposerMenuChip {
    Q_OBJECT
public:
    struct Entry {
        char16_t icon = 0;
        QString label;
        std::function<void()> action;
    };
    struct Inputs {
        std::function<void()> onAttach;
        std::vector<Entry> entries;
        std::vector<Entry> moreEntries;  // after a divider
        std::optional<QString> folder;
        QString startFolder;
        FolderChoice onChooseFolder;  // absent: no folder entries
        QStringList recentFolders;
        FolderAction onRemoveRecentFolder;
    };

    explicit AddMenu(Inputs inputs, QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return inputs_; }

protected:
    void fill(QMenu &menu) override;

private:
    Inputs inputs_;
};

// Under the box while the chat has no project folder: asks for one.
class ChooseFolderChip : public ComposerMenuChip {
    Q_OBJECT
public:
    struct Inputs {
        QString startFolder;
        FolderChoice onChooseFolder;
        QStringList recentFolders;
        FolderAction onRemoveRecentFolder;
    };

    explicit ChooseFolderChip(Inputs inputs, QWidget *parent = nullptr);

protected:
    // With no recent folder to offer, the dialog opens straight away.
    void pressed() override;
    void fill(QMenu &menu) override;

private:
    Inputs inputs_;
};

// Under the box while the chat works in a project folder: its name, and a menu to change it.
class WorkingDirectoryChip : public ComposerMenuChip {
    Q_OBJECT
public:
    struct Inputs {
        QString folder;
        FolderChoice onChooseFolder;
        QStringList recentFolders;
        FolderAction onRemoveRecentFolder;
    };

    explicit WorkingDirectoryChip(Inputs inputs, QWidget *parent = nullptr);

protected:
    void fill(QMenu &menu) override;

private:
    Inputs inputs_;
};

// For a new chat that gets a worktree of its own: the branch the worktree starts from, the current
// branch unless another was picked.
class WorktreeBaseChip : public ComposerMenuChip {
    Q_OBJECT
public:
    struct Inputs {
        QString folder;
        std::optional<QString> base;
        std::function<void(std::optional<QString>)> onBaseChanged;
        std::function<void()> onNoWorktree;
        std::shared_ptr<const GitClient> git;
        // The folder's shared status; none: the chip reads it itself.
        std::shared_ptr<GitStatusContainer> status;
    };

    explicit WorktreeBaseChip(Inputs inputs, QWidget *parent = nullptr);
    ~WorktreeBaseChip() override;

    const QStringList &localBranches() const { return local_; }
    const QStringList &remoteBranches() const { return remote_; }
    BranchFilterField *filterField() const { return filter_; }
    // True from an opening until the branches it reads have been taken in.
    bool loading() const { return loading_; }

protected:
    void fill(QMenu &menu) override;
    void opened() override;

private:
    std::optional<QString> selectedBranch() const;
    // Takes the branch from the shared status, then draws the chip.
    void refreshLook();
    void showLook();
    void rebuild();
    void pick(const QString &branch);
    void pickFirstMatch();
    QCoro::Task<void> load();

    Inputs inputs_;
    std::optional<QString> current_;
    QStringList local_;
    QStringList remote_;
    QSet<QString> expanded_;
    QPointer<BranchFilterField> filter_;
    QString filterText_;
    bool loading_ = false;
};

}  // namespace pelto
