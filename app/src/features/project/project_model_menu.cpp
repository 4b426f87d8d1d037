/*
 * Turns a context snapshot into the menu's rows and into the label of the current choice, without
 * changing any state. Each lookup first reduces the folder to its project key, so a folder that is
 * no project looks the same as one with nothing chosen. Both the rows and the label get their
 * wording for a choice from modelChoiceLabel.
 */
#include "features/project/project_model_menu.h"

namespace pelto {

namespace {

QString text(const ProjectModelMenuContext &context, const char *english, const char *chinese) {
    return QString::fromUtf8(context.traditionalChinese ? chinese : english);
}

// The folder's project entry of `choices`, one of the context's two maps.
std::optional<ModelChoice> entryFor(const ProjectModelMenuContext &context,
                                    const std::map<QString, ModelChoice> &choices,
                                    const std::optional<QString> &folder) {
    // Keying first lets `/work/app/` find the entry stored under `/work/app`.
    const std::optional<QString> project = projectModelKey(folder, context.home);
    if (!project)
        return std::nullopt;
    const auto found = choices.find(*project);
    return found == choices.end() ? std::nullopt : std::optional(found->second);
}

std::optional<ModelChoice> chosenFor(const ProjectModelMenuContext &context, const std::optional<QString> &folder) {
    return entryFor(context, context.models.chosen, folder);
}

}  // namespace

QString modelChoiceLabel(const ProjectModelMenuContext &context, const ModelChoice &choice) {
    // A model wins over an agent; while the settings are missing, its bare id stands in for the
    // name.
    if (choice.model)
        return context.settings ? context.settings->modelLabel(choice.model->provider, choice.model->id)
                                : choice.model->id;
    const QString agent = choice.agent.value_or(QString());
    if (choice.options.empty())
        return agent;
    return agent + QStringLiteral(" · ") + choice.options.begin()->second;
}

QString projectModelLabel(const ProjectModelMenuContext &context, const std::optional<QString> &folder) {
    // Looks at the explicit choice only: a project with just a last used model still reads as
    // Automatic.
    const std::optional<ModelChoice> chosen = chosenFor(context, folder);
    return chosen ? modelChoiceLabel(context, *chosen) : text(context, "Automatic", "自動");
}

std::vector<ProjectModelMenuEntry> projectModelMenuChildren(const ProjectModelMenuContext &context,
                                                            const std::optional<QString> &folder) {
    const std::optional<ModelChoice> chosen = chosenFor(context, folder);
    std::vector<ProjectModelMenuEntry> entries;

    ProjectModelMenuEntry automatic;
    automatic.key = QStringLiteral("project-model-auto");
    automatic.text = text(context, "Automatic", "自動");
    // Tested before the settings because this line can be written without them, from the model's
    // id.
    if (const std::optional<ModelChoice> last = entryFor(context, context.models.lastUsed, folder))
        automatic.detail =
            text(context, "The model used last: ", "最後使用的模型：") + modelChoiceLabel(context, *last);
    else if (context.settings)
        automatic.detail = text(context, "The default model: ", "預設模型：") +
                           context.settings->modelLabel(context.settings->provider,
                                                        context.settings->modelFor(context.settings->provider));
    else
        automatic.detail = text(context, "The default model", "預設模型");
    // A last used model does not count as a choice, so Automatic stays checked beside it.
    automatic.checked = !chosen;
    automatic.maxWidth = 260;
    entries.push_back(automatic);

    // The model lists come from the settings, so until they load the menu is this one entry.
    if (!context.settings)
        return entries;
    // Rows follow the order of allAiProviders, whatever the order of setUpProviders.
    for (const AiProvider provider : allAiProviders) {
        if (!context.setUpProviders.contains(provider))
            continue;
        entries.push_back({ProjectModelMenuEntry::Kind::divider, {}, {}, {}, false, 0, std::nullopt});
        entries.push_back(
            {ProjectModelMenuEntry::Kind::header, {}, providerInfo(provider).label, {}, false, 0, std::nullopt});
        for (const QString &id : context.settings->pickerModelsFor(provider)) {
            const ModelChoice choice = ModelChoice::ofModel({provider, id});
            // The key joins provider and id, as in `project-model-openAI-gpt-x`, so the same id
            // under two providers stays distinct. When the project's choice is an outside agent,
            // it has no model to compare and no row is checked, not even Automatic.
            entries.push_back({ProjectModelMenuEntry::Kind::item,
                               QStringLiteral("project-model-") + aiProviderName(provider) + u'-' + id,
                               context.settings->modelLabel(provider, id),
                               {},
                               chosen && chosen->model && *chosen->model == *choice.model,
                               220,
                               choice});
        }
    }
    return entries;
}

}  // namespace pelto
