#pragma once
// Each project's own model: the one the user picked in the project model menu, else the one its
// chats used last, so a new chat of the project starts where the user left off. Kept in the
// preferences under "project_models.v1" by project key (the folder without trailing slashes);
// folders that are no project (the home folder and its ancestors, chat scratch folders) have none.

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/json.h"
#include "shared/models/conversation.h"
#include "shared/models/model_choice.h"

namespace pelto {

class Preferences;

// The key of a project folder; none for no folder, the home folder or one holding it, and chat
// folders. `home`: none takes it from the environment.
std::optional<QString> projectModelKey(const std::optional<QString> &folder,
                                       const std::optional<QString> &home = std::nullopt);
// A chat's key: its worktree's repository when it has one, else its working folder.
std::optional<QString> projectModelKeyOf(const Conversation &conversation,
                                         const std::optional<QString> &home = std::nullopt);

struct ProjectModels {
    std::map<QString, ModelChoice> chosen;
    std::map<QString, ModelChoice> lastUsed;

    // The chosen model of the folder's project, else the last used one.
    std::optional<ModelChoice> choiceFor(const std::optional<QString> &folder,
                                         const std::optional<QString> &home = std::nullopt) const;
    // That choice's model; none for an outside agent.
    std::optional<ChatModel> modelFor(const std::optional<QString> &folder,
                                      const std::optional<QString> &home = std::nullopt) const;

    Json toJson() const;
    // Entries that do not read are skipped; never throws.
    static ProjectModels fromJson(const Json &json);

    bool operator==(const ProjectModels &) const = default;
};

// Holds the current value; each change publishes the new value, then stores it.
class ProjectModelsController : public QObject {
    Q_OBJECT
public:
    static const QString key;

    ProjectModelsController(std::shared_ptr<Preferences> preferences, std::optional<QString> home = std::nullopt,
                            QObject *parent = nullptr);

    const ProjectModels &value() const { return value_; }

    QCoro::Task<void> setChoice(std::optional<QString> folder, std::optional<ModelChoice> choice);
    // `isDefault`: the reply used the app's default model, which forgets the project's last one.
    QCoro::Task<void> recordUsed(std::optional<QString> folder, ModelChoice choice, bool isDefault = false);

signals:
    void changed();

private:
    QCoro::Task<void> publish(ProjectModels next);

    std::shared_ptr<Preferences> preferences_;
    std::optional<QString> home_;
    ProjectModels value_;
};

}  // namespace pelto
