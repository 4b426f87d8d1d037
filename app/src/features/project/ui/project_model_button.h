#pragma once
// The small button in a project's header that opens the project model menu. It draws the entries
// that projectModelMenuChildren builds and reports the picked choice; keeping the models, the
// settings and the stored choice is the caller's work, so the button holds no state of its own
// beyond what it was last given.

#include <QToolButton>
#include <functional>
#include <optional>
#include <vector>

#include "features/project/project_model_menu.h"

class QMenu;

namespace pelto {

// Fills `menu` with the entries; choosing one calls `chosen` with its choice (none for Automatic).
void fillProjectModelMenu(QMenu &menu, const std::vector<ProjectModelMenuEntry> &entries,
                          std::function<void(std::optional<ModelChoice>)> chosen);
// "Project model: " and the project's model.
QString projectModelTooltip(const QString &label, bool traditionalChinese);

class ProjectModelButton : public QToolButton {
    Q_OBJECT
public:
    explicit ProjectModelButton(QWidget *parent = nullptr);

    // The entries shown the next time the menu opens, and the label of the project's model.
    void setEntries(std::vector<ProjectModelMenuEntry> entries, const QString &label, bool traditionalChinese);
    // The menu as it is built from the current entries; rebuilt on every call.
    QMenu *menu();

signals:
    // Automatic gives none.
    void chosen(std::optional<ModelChoice> choice);

private:
    void openMenu();

    std::vector<ProjectModelMenuEntry> entries_;
    QMenu *menu_ = nullptr;
};

}  // namespace pelto
