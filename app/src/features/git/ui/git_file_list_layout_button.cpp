/*
 * Opens a menu for choosing how changed files are listed and passes the choice to the layout
 * controller; the menu is built anew on each click, so its check marks match the state at that
 * moment.
 */
#include "features/git/ui/git_file_list_layout_button.h"

#include <QMenu>

#include "features/git/git_view_layouts.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"

namespace pelto {

GitFileListLayoutButton::GitFileListLayoutButton(GitFileListLayoutController &layout, QWidget *parent)
    : IconButton(AppIcons::viewOptions, AppLocalizations::current().gitViewOptions(), parent, 16), layout_(layout) {
    setFixedSize(24, 24);
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = makeMenu();
        // Set here and not in makeMenu, whose other callers own the menu they get. popup() returns
        // at once, so the menu has to outlive this handler.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

QMenu *GitFileListLayoutButton::makeMenu() {
    const AppLocalizations &texts = AppLocalizations::current();
    auto *menu = new QMenu(this);
    for (const auto &[label, choice] : {std::pair{texts.gitViewAsTree(), GitFileListLayout::tree},
                                        std::pair{texts.gitViewAsList(), GitFileListLayout::list}}) {
        QAction *action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(layout_.state() == choice);
        // A copy for the handler, which runs long after the loop's pairs are gone.
        const GitFileListLayout chosen = choice;
        connect(action, &QAction::triggered, this,
                [this, chosen] { QCoro::Task<void> saving = layout_.setLayout(chosen); });
    }
    return menu;
}

}  // namespace pelto
