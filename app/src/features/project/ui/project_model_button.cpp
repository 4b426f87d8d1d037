/*
 * Draws a list of project model entries as a popup menu under a tool button and passes the picked
 * choice on as a signal. setEntries only stores the entries; menu() clears and refills the one
 * QMenu from them, and a click goes through openMenu, which calls menu() and pops it up.
 * fillProjectModelMenu does the drawing and knows nothing of the button, so it can fill other
 * menus too.
 */
#include "features/project/ui/project_model_button.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>

namespace pelto {

ProjectModelButton::ProjectModelButton(QWidget *parent) : QToolButton(parent), menu_(new QMenu(this)) {
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setCheckable(true);
    connect(this, &QToolButton::clicked, this, &ProjectModelButton::openMenu);
    // The button shows as selected exactly while its menu is open.
    connect(menu_, &QMenu::aboutToHide, this, [this] { setChecked(false); });
}

void ProjectModelButton::setEntries(std::vector<ProjectModelMenuEntry> entries, const QString &label,
                                    bool traditionalChinese) {
    // The menu is left alone here, so one that is already open keeps its old entries until the
    // next rebuild; the tooltip changes at once.
    entries_ = std::move(entries);
    setToolTip(projectModelTooltip(label, traditionalChinese));
}

// Adds after whatever the menu already holds, so a caller that refills a menu must clear it first.
void fillProjectModelMenu(QMenu &menu, const std::vector<ProjectModelMenuEntry> &entries,
                          std::function<void(std::optional<ModelChoice>)> chosen) {
    for (const ProjectModelMenuEntry &entry : entries) {
        if (entry.kind == ProjectModelMenuEntry::Kind::divider) {
            menu.addSeparator();
            continue;
        }
        QString text = entry.text;
        // A width of zero or less leaves the text uncut.
        if (entry.maxWidth > 0)
            text = QFontMetrics(menu.font()).elidedText(text, Qt::ElideRight, entry.maxWidth);
        QAction *action = menu.addAction(text);
        // A header is a disabled action, so it cannot be picked; it gets no object name, check
        // mark or handler.
        if (entry.kind == ProjectModelMenuEntry::Kind::header) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            action->setEnabled(false);
            continue;
        }
        action->setObjectName(entry.key);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        if (!entry.detail.isEmpty()) {
            action->setText(text + u'\n' +
                            QFontMetrics(menu.font()).elidedText(entry.detail, Qt::ElideRight, entry.maxWidth));
            action->setToolTip(entry.detail);
        }
        // Choice and callback are copied into the handler, since the entry list may be replaced
        // while the action lives on. An empty callback is allowed and makes a pick do nothing.
        const std::optional<ModelChoice> choice = entry.choice;
        QObject::connect(action, &QAction::triggered, &menu, [chosen, choice] {
            if (chosen)
                chosen(choice);
        });
    }
}

QString projectModelTooltip(const QString &label, bool traditionalChinese) {
    return (traditionalChinese ? QStringLiteral("專案模型：") : QStringLiteral("Project model: ")) + label;
}

QMenu *ProjectModelButton::menu() {
    // Clearing deletes the actions the menu owns, so action pointers from an earlier call must not
    // be used after this one.
    menu_->clear();
    fillProjectModelMenu(*menu_, entries_, [this](std::optional<ModelChoice> choice) { emit chosen(choice); });
    return menu_;
}

void ProjectModelButton::openMenu() {
    // The click has already toggled the checkable button, so the state is set outright and not
    // flipped.
    setChecked(true);
    menu()->popup(mapToGlobal(QPoint(0, height() + 4)));
}

}  // namespace pelto
