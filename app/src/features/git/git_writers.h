#pragma once
// The two writers that ask the side model for text about a repository: a commit message for the
// uncommitted changes of a folder, and the title and description of a merge request for the
// checked-out branch. They only read the repository.

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/chat/side_model.h"
#include "features/git/git_client.h"
#include "features/git/merge_request_prompts_controller.h"
#include "features/git/merge_request_text.h"

namespace pelto {

// The side model as it can be asked now, none when there is neither a model nor an agent. With
// `longOutput` the providers that cap replies short are asked for a long one.
using GitSideModelSource = std::function<std::optional<SideModel>(bool longOutput)>;

// The side model of the current AI settings, wishing for the active model.
GitSideModelSource gitSideModelSource(llm::GenkitProvider &genkit, llm::ApiKeysController &keys,
                                      llm::AiSettingsController &settings);

struct MergeRequestWriteOptions {
    std::optional<QString> language;
    std::shared_ptr<SideRunLog> log;
    bool readOnly = true;
};

class CommitMessageWriter {
public:
    CommitMessageWriter(std::shared_ptr<const GitClient> git, GitSideModelSource sideModel);

    // Fails with a GitError before reading the repository when no model can be asked.
    QCoro::Task<QString> write(QString folder) const;

private:
    std::shared_ptr<const GitClient> git_;
    GitSideModelSource sideModel_;
};

class MergeRequestWriter {
public:
    // The prompts controller must outlive the writer.
    MergeRequestWriter(std::shared_ptr<const GitClient> git, GitSideModelSource sideModel,
                       MergeRequestPromptsController &prompts);

    // `root`: the repository's root, as the instructions are kept under it.
    QCoro::Task<MergeRequestText> write(QString root, QString base, MergeRequestWriteOptions options = {}) const;

private:
    std::shared_ptr<const GitClient> git_;
    GitSideModelSource sideModel_;
    MergeRequestPromptsController &prompts_;
};

}  // namespace pelto
