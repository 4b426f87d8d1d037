/*
 * Turns the state of a repository into text by asking a side model. Both writers first get a model
 * from their source and fail with a GitError if there is none, then wait for git's output, build a
 * prompt, ask and clean the reply. The merge request writer also adds the instructions stored for
 * the repository's root and splits the reply into title and description.
 */
#include "features/git/git_writers.h"

#include "agent/llm/orchestration/model_config.h"
#include "features/git/commit_message_text.h"

namespace pelto {

GitSideModelSource gitSideModelSource(llm::GenkitProvider &genkit, llm::ApiKeysController &keys,
                                      llm::AiSettingsController &settings) {
    // Captures references, so the three objects must outlive the returned function. Model and
    // provider are read at each call, so a change of settings reaches the next write.
    return [&genkit, &keys, &settings](bool longOutput) {
        SideModelWish wish;
        wish.model = genkit.activeModel();
        wish.provider = settings.settings().provider;
        if (longOutput)
            wish.configFor = [](AiProvider provider) { return llm::longOutputConfig(provider); };
        return sideModelFor(genkit, keys, settings, wish);
    };
}

CommitMessageWriter::CommitMessageWriter(std::shared_ptr<const GitClient> git, GitSideModelSource sideModel)
    : git_(std::move(git)), sideModel_(std::move(sideModel)) {}

QCoro::Task<QString> CommitMessageWriter::write(QString folder) const {
    const std::optional<SideModel> side = sideModel_(false);
    if (!side)
        throw GitError(
            QStringLiteral("Add an API key, or choose another agent such as Claude Code in Settings "
                           "\u203a Agent, to write commit messages."));
    // A local copy keeps the client alive through the awaits below, after which no member of the
    // writer is read.
    const std::shared_ptr<const GitClient> git = git_;
    QCoro::Task<QString> summarising = git->summary(folder);
    const QString summary = co_await summarising;
    QCoro::Task<QStringList> recent = git->recentCommitMessages(folder);
    const QStringList messages = co_await recent;
    SideQuestion question;
    question.system = kCommitMessageSystemPrompt;
    QCoro::Task<QString> asking = side->ask(commitMessagePrompt(summary, messages), question);
    const QString reply = co_await asking;
    co_return cleanCommitMessage(reply);
}

MergeRequestWriter::MergeRequestWriter(std::shared_ptr<const GitClient> git, GitSideModelSource sideModel,
                                       MergeRequestPromptsController &prompts)
    : git_(std::move(git)), sideModel_(std::move(sideModel)), prompts_(prompts) {}

QCoro::Task<MergeRequestText> MergeRequestWriter::write(QString root, QString base,
                                                        MergeRequestWriteOptions options) const {
    const std::optional<SideModel> side = sideModel_(true);
    if (!side)
        throw GitError(
            QStringLiteral("Add an API key, or choose another agent such as Claude Code in Settings "
                           "\u203a Agent, to write merge requests."));
    const std::shared_ptr<const GitClient> git = git_;
    MergeRequestPromptsController &prompts = prompts_;
    QCoro::Task<QString> reading = git->mergeRequestChanges(root, base);
    const QString changes = co_await reading;
    QCoro::Task<RootPromptsController::Prompts> loading = prompts.build();
    const RootPromptsController::Prompts stored = co_await loading;
    // Looks up this root alone, so instructions kept for another repository are not used; with
    // none stored, the system prompt is built from std::nullopt.
    const auto own = stored.find(root);
    SideQuestion question;
    question.system = mergeRequestSystemPrompt(own == stored.end() ? std::nullopt : std::optional<QString>(own->second),
                                               options.language);
    question.cwd = root;
    question.readOnly = options.readOnly;
    question.log = options.log;
    QCoro::Task<QString> asking = side->ask(mergeRequestPrompt(changes), question);
    const QString reply = co_await asking;
    // Cleaning goes first, so that a code fence around the reply is gone before the title is
    // looked for.
    co_return parseMergeRequest(cleanCommitMessage(reply));
}

}  // namespace pelto
