#pragma once
// What the project model menu offers: "Automatic" (the project's last used model, else the app's
// default), then each set-up provider's models under a header, each entry marked when it is the
// project's choice. The entries are plain data so that the menu widget only draws them and the
// choices can be checked without a screen. Outside agents get their submenus here once the app
// can list them; until then the section is left out.

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "features/project/project_models.h"
#include "shared/models/ai_settings.h"

namespace pelto {

struct ProjectModelMenuEntry {
    enum class Kind { item, divider, header };

    Kind kind = Kind::item;
    QString key;
    QString text;
    QString detail;  // a small second line; empty when none
    bool checked = false;
    int maxWidth = 0;  // logical pixels; 0 when not bounded
    // What activating the entry chooses; none for Automatic (and for dividers and headers).
    std::optional<ModelChoice> choice;

    bool operator==(const ProjectModelMenuEntry &) const = default;
};

struct ProjectModelMenuContext {
    ProjectModels models;
    std::optional<AiSettings> settings;  // none while the settings are loading
    QList<AiProvider> setUpProviders;    // the providers with an entry in the keys store
    bool traditionalChinese = false;
    std::optional<QString> home;  // none: from the environment
};

std::vector<ProjectModelMenuEntry> projectModelMenuChildren(const ProjectModelMenuContext &context,
                                                            const std::optional<QString> &folder);

// The label of a choice: the model's name from the settings (its id while they load), or the
// outside agent with its first option value.
QString modelChoiceLabel(const ProjectModelMenuContext &context, const ModelChoice &choice);

// "Automatic" without a chosen model, else the chosen model's label.
QString projectModelLabel(const ProjectModelMenuContext &context, const std::optional<QString> &folder);

}  // namespace pelto
