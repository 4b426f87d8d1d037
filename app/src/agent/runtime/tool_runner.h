#pragma once
// The tool runner of one reply of the app's own agent: where the tool calls of a model round enter
// the agent's code. It groups the round into batches (calls that need no approval, or changes
// accepted without asking to distinct files, run side by side; everything else alone, in the
// model's order), takes each call through its permission verdict, the PreToolUse hooks and, where
// needed, one question to the user at a time, runs the tool, runs the PostToolUse hooks and writes
// the output back into the round. File changes are planned, shown, reviewed, checked against the
// disk and written by the runner itself; around a foreground shell command it records what the
// command changed as nested calls.
//
// Every refusal, decline, hook block and tool failure becomes the call's output for the model; the
// runner raises nothing to the agent loop. Once the reply is no longer active every step stops
// without writing an output.

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/hooks/reply_hooks.h"
#include "agent/llm/genkit/tool_registry.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/tool_permissions.h"
#include "agent/runtime/tool_round_runner.h"
#include "agent/tools/command_changes.h"
#include "agent/tools/file_diagnostics.h"

namespace pelto::runtime {

using ToolProgress = std::function<void(const std::function<ToolCall(const ToolCall &)> &change)>;

struct ToolRunnerSetup {
    QHash<QString, std::shared_ptr<const genkit::Tool>> tools;
    std::shared_ptr<const ToolPermissions> permissions;
    // Read afresh for every batch and verdict, so the chat's switches count at once.
    std::function<std::optional<Conversation>()> conversation;
    // Asks the user about one call. Empty for a runner that cannot ask (a subagent's): wherever it
    // would ask, the call is refused instead.
    std::function<QCoro::Task<bool>(ToolCall call)> ask;
    std::function<bool()> isActive;
    std::shared_ptr<llm::CancelToken> cancel;
    std::function<genkit::ToolContext(const ToolCall &call, ToolProgress progress)> contextFor;
    tools::FileChecker checkFile;  // empty: changes are written without checks
    std::optional<QString> workingDirectory;
    std::shared_ptr<const hooks::ReplyHooks> hooks;
    std::shared_ptr<tools::CommandChanges> commandChanges;
    QMap<QString, QString> seenFiles;  // path to the text hash the model last saw
    QSet<QString> loadedSkills;
    QSet<QString> loadedInstructions;
};

class ToolRunner : public ToolRoundRunner {
public:
    explicit ToolRunner(ToolRunnerSetup setup);

    QCoro::Task<bool> runRound(std::vector<ToolCall> &calls,
                               std::function<void(const std::vector<ToolCall> &)> update) override;

    // A runner for a subagent: the same permissions, conversation, checker, folder, hooks and
    // command changes, its own tools, asking and context, the parent's cancellation and activity
    // test where none are given, a copy of the loaded instructions and fresh read tracking.
    std::shared_ptr<ToolRunner> forSubagent(
        std::function<QCoro::Task<bool>(ToolCall)> ask, std::shared_ptr<llm::CancelToken> cancel,
        std::function<genkit::ToolContext(const ToolCall &, ToolProgress)> contextFor, std::function<bool()> isActive,
        QHash<QString, std::shared_ptr<const genkit::Tool>> tools) const;

    const QMap<QString, QString> &seenFiles() const { return setup_.seenFiles; }
    const QSet<QString> &loadedSkills() const { return setup_.loadedSkills; }

private:
    // One call's place in the round: its present state and the way to store a change of it.
    struct Slot {
        std::vector<ToolCall> *calls;
        size_t index;
        std::function<void(const std::vector<ToolCall> &)> onUpdate;

        const ToolCall &current() const { return (*calls)[index]; }
        void update(const ToolCall &call, bool show = true) const;
    };

    struct LastChange {
        int changeCount = 0;
        tools::Diagnostics diagnostics;
        QString hash;
        QString path;
    };

    bool isActive() const;
    std::optional<Conversation> conversation() const;
    QCoro::Task<bool> run(Slot slot);
    QCoro::Task<Json> runTool(ToolCall call, Json input, ToolProgress progress);
    QCoro::Task<std::optional<Json>> askFor(ToolCall call, Json declined);
    QCoro::Task<bool> askInTurn(ToolCall call);
    QCoro::Task<std::optional<Json>> changeFile(Slot slot, hooks::HookDecision hookDecision, int changesBefore);
    QCoro::Task<std::optional<Json>> applyPatch(Slot slot, hooks::HookDecision hookDecision);
    QCoro::Task<> keepCommandChanges(tools::CommandMark mark, Slot slot);
    bool needsReview(const Conversation *conversation, const QString &path) const;

    ToolRunnerSetup setup_;
    int changeCount_ = 0;
    std::optional<LastChange> lastChange_;
    QFuture<void> asking_;
};

// A nested call standing for one file change made under `parent`, numbered `index`.
ToolCall nestedChangeCall(const ToolCall &parent, size_t index, const tools::FileChange &change, const QString &diff);

}  // namespace pelto::runtime
