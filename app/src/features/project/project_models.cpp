/*
 * Maps folders to project keys and keeps the chosen and last used models under them, in memory and
 * in the preferences. The controller's two setters copy the current value, change one entry and
 * pass the copy to publish, which replaces the value, signals and then saves it. The constructor
 * reads back what publish wrote, so toJson and fromJson must change together. Standard exceptions
 * from reading or saving are logged rather than passed on.
 */
#include "features/project/project_models.h"

#include <QDebug>
#include <QRegularExpression>

#include "agent/permissions/path_access.h"
#include "features/chat/chat_folders.h"
#include "shared/storage/preferences.h"

namespace pelto {

const QString ProjectModelsController::key = QStringLiteral("project_models.v1");

namespace {

// A missing or non-object member gives an empty map, and a bad entry is dropped alone. Dropped
// entries are also gone from what the next publish saves.
std::map<QString, ModelChoice> choicesFrom(const Json &json, const char *name) {
    std::map<QString, ModelChoice> choices;
    const auto found = json.find(name);
    if (found == json.end() || !found->is_object())
        return choices;
    for (auto it = found->begin(); it != found->end(); ++it)
        if (std::optional<ModelChoice> choice = ModelChoice::fromJson(it.value()))
            choices.emplace(QString::fromStdString(it.key()), *choice);
    return choices;
}

Json choicesJson(const std::map<QString, ModelChoice> &choices) {
    // Starting from an object makes an empty map `{}` instead of null.
    Json json = Json::object();
    for (const auto &[project, choice] : choices)
        json[project.toStdString()] = choice.toJson();
    return json;
}

}  // namespace

std::optional<QString> projectModelKey(const std::optional<QString> &folder, const std::optional<QString> &home) {
    const std::optional<QString> project = projectFolderOf(folder, home);
    if (!project || isChatFolder(project))
        return std::nullopt;
    // Stripping a lone `/` would leave an empty key.
    if (project->size() < 2)
        return project;
    // Both kinds of slash go, however many: `/work/app//` becomes `/work/app`, so all spellings
    // share one entry.
    static const QRegularExpression trailing(QStringLiteral("[/\\\\]+$"));
    return QString(*project).remove(trailing);
}

std::optional<QString> projectModelKeyOf(const Conversation &conversation, const std::optional<QString> &home) {
    // Chats in different worktrees of one repository thus share its models.
    if (conversation.worktree)
        return projectModelKey(conversation.worktree->repository, home);
    return projectModelKey(conversation.workingDirectory, home);
}

std::optional<ModelChoice> ProjectModels::choiceFor(const std::optional<QString> &folder,
                                                    const std::optional<QString> &home) const {
    const std::optional<QString> project = projectModelKey(folder, home);
    if (!project)
        return std::nullopt;
    if (const auto found = chosen.find(*project); found != chosen.end())
        return found->second;
    if (const auto found = lastUsed.find(*project); found != lastUsed.end())
        return found->second;
    return std::nullopt;
}

std::optional<ChatModel> ProjectModels::modelFor(const std::optional<QString> &folder,
                                                 const std::optional<QString> &home) const {
    const std::optional<ModelChoice> choice = choiceFor(folder, home);
    // An agent as the choice gives none here, even if the last used entry holds a model.
    return choice ? choice->model : std::nullopt;
}

Json ProjectModels::toJson() const {
    return Json{{"chosen", choicesJson(chosen)}, {"lastUsed", choicesJson(lastUsed)}};
}

ProjectModels ProjectModels::fromJson(const Json &json) {
    if (!json.is_object())
        return {};
    return {choicesFrom(json, "chosen"), choicesFrom(json, "lastUsed")};
}

ProjectModelsController::ProjectModelsController(std::shared_ptr<Preferences> preferences, std::optional<QString> home,
                                                 QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), home_(std::move(home)) {
    try {
        // The stored value may be JSON itself or a string holding JSON text. Text that does not
        // parse becomes null, which fromJson turns into empty maps.
        if (const std::optional<Json> stored = preferences_->value(key))
            value_ = ProjectModels::fromJson(
                stored->is_string() ? parseJson(stored->get<QString>().toUtf8()).value_or(Json()) : *stored);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Failed to read the projects' models:" << error.what();
    }
}

// The parameters are taken by value because the coroutine may outlive the caller's variables once
// it suspends.
QCoro::Task<void> ProjectModelsController::setChoice(std::optional<QString> folder, std::optional<ModelChoice> choice) {
    const std::optional<QString> project = projectModelKey(folder, home_);
    if (!project)
        co_return;
    // Unlike recordUsed, this does not compare with the old entry: any call for a real project
    // signals and saves, even when nothing differs.
    ProjectModels next = value_;
    if (choice)
        next.chosen.insert_or_assign(*project, *choice);
    else
        next.chosen.erase(*project);
    auto awaited = publish(std::move(next));
    co_await awaited;
}

QCoro::Task<void> ProjectModelsController::recordUsed(std::optional<QString> folder, ModelChoice choice,
                                                      bool isDefault) {
    const std::optional<QString> project = projectModelKey(folder, home_);
    if (!project)
        co_return;
    ProjectModels next = value_;
    const auto found = next.lastUsed.find(*project);
    if (isDefault) {
        // Nothing to forget, so no signal and no write.
        if (found == next.lastUsed.end())
            co_return;
        next.lastUsed.erase(found);
    } else {
        // Further replies with the same model stop here, which spares a save for each of them.
        if (found != next.lastUsed.end() && found->second == choice)
            co_return;
        next.lastUsed.insert_or_assign(*project, choice);
    }
    auto awaited = publish(std::move(next));
    co_await awaited;
}

// QCoro tasks start running at once, so the new value is in place before the first suspension. A
// second change made while a save is still pending therefore builds on the first. If the save
// fails, the new value stays in memory.
QCoro::Task<void> ProjectModelsController::publish(ProjectModels next) {
    value_ = std::move(next);
    emit changed();
    try {
        auto awaited = preferences_->setValue(key, value_.toJson());
        co_await awaited;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Failed to save the projects' models:" << error.what();
    }
}

}  // namespace pelto
