/*
 * Carries the tool calls of a round from the first permission verdict to a stored output. runRound
 * cuts the list into batches and starts one run per call; run settles verdict, hooks and question
 * in that order, starts the tool or hands a file change to changeFile or applyPatch, and stores
 * the result through its Slot. Calls of a batch interleave at their waits and share the runner's
 * state: the hashes of seen files, the loaded skills, changeCount_ and the chain of questions in
 * asking_. After a wait the reply may have stopped, so run tests isActive again before it goes on
 * or stores an output.
 */
#include "agent/runtime/tool_runner.h"

#include <QElapsedTimer>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include "agent/hooks/claude_tool_input.h"
#include "agent/hooks/hook_texts.h"
#include "agent/llm/wire_json.h"
#include "agent/runtime/agent_tool.h"
#include "agent/runtime/background_agents.h"
#include "agent/tools/file_tool_routines.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::runtime {

using hooks::HookDecision;
using hooks::HookOutcome;

namespace {

// Calls of these tools leave changeCount_ alone. A call of any other name, even an unknown one,
// counts as one that may have changed files, which keeps changeFile from reusing older
// diagnostics.
const QStringList &lookOnlyTools() {
    static const QStringList names = {"readFile", "listDirectory", "glob", "grep", "repoMap", "codeNav", "explore"};
    return names;
}

// Only a boolean true counts; a "declined" of another type, or an output that isn't an object, is
// taken as not declined.
bool isDeclined(const Json &output) {
    return output.is_object() && output.contains("declined") && output["declined"].is_boolean() &&
           output["declined"].get<bool>();
}

// Starting value of asking_: since it is already finished, the first askInTurn goes ahead without
// waiting.
QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// An empty ref becomes no id at all, so the hooks never get an empty string as an id.
std::optional<QString> idOf(const ToolCall &call) {
    const QString ref = call.ref();
    return ref.isEmpty() ? std::nullopt : std::optional(ref);
}

// Works on its own copy, so the call stored in the round keeps the input the model sent. A request
// without a "toolRequest" object comes back unchanged.
ToolCall withInput(ToolCall call, Json input) {
    if (call.request.contains("toolRequest") && call.request["toolRequest"].is_object())
        call.request["toolRequest"]["input"] = std::move(input);
    return call;
}

// A refusal that a runner which cannot ask gives wherever its chat would ask.
Json cannotAskOutput(const Json &declined) {
    QString error = QStringLiteral("This call needs the user's approval, and you can't ask for it, so it didn't run.");
    if (std::optional<QString> reason = llm::textAt(declined, "error"))
        error += QStringLiteral(" (") + *reason + u')';
    return declinedOutput(error + QStringLiteral(" Say so in your report; the agent who asked can run it with the "
                                                 "user's approval."));
}

}  // namespace

// Replaces the whole call, so a caller has to start from a fresh copy of current() or it would
// undo what was stored in between. With `show` false the change is stored but not announced.
void ToolRunner::Slot::update(const ToolCall &call, bool show) const {
    (*calls)[index] = call;
    if (show && onUpdate)
        onUpdate(*calls);
}

// After this, permissions, hooks and cancel are never null, and the other methods use them
// untested. The remaining callbacks and commandChanges may stay empty and are tested where they
// are used.
ToolRunner::ToolRunner(ToolRunnerSetup setup) : setup_(std::move(setup)), asking_(finishedFuture()) {
    if (!setup_.permissions)
        setup_.permissions = std::make_shared<ToolPermissions>();
    if (!setup_.hooks)
        setup_.hooks = std::make_shared<hooks::ReplyHooks>();
    if (!setup_.cancel)
        setup_.cancel = std::make_shared<llm::CancelToken>();
}

// Copying the setup shares the objects behind its pointers, such as permissions, hooks and
// commandChanges. changeCount_, lastChange_ and asking_ belong to the runner itself and start
// anew.
std::shared_ptr<ToolRunner> ToolRunner::forSubagent(
    std::function<QCoro::Task<bool>(ToolCall)> ask, std::shared_ptr<llm::CancelToken> cancel,
    std::function<genkit::ToolContext(const ToolCall &, ToolProgress)> contextFor, std::function<bool()> isActive,
    QHash<QString, std::shared_ptr<const genkit::Tool>> tools) const {
    ToolRunnerSetup setup = setup_;
    setup.tools = std::move(tools);
    setup.ask = std::move(ask);
    setup.contextFor = std::move(contextFor);
    if (cancel)
        setup.cancel = std::move(cancel);
    if (isActive)
        setup.isActive = std::move(isActive);
    // What the parent's model has read or loaded is not in the subagent's context: its changes are
    // held against its own reads, and a skill the parent loaded can be loaded again.
    setup.seenFiles.clear();
    setup.loadedSkills.clear();
    return std::make_shared<ToolRunner>(std::move(setup));
}

// A runner without an activity test counts as active for good.
bool ToolRunner::isActive() const { return !setup_.isActive || setup_.isActive(); }

std::optional<Conversation> ToolRunner::conversation() const {
    return setup_.conversation ? setup_.conversation() : std::nullopt;
}

// Example, where reads run alongside and changes are accepted unasked: readFile, grep, edit a,
// edit b, edit a gives the batches 0-1, 2-3 and 4. The last edit waits because path a is already
// in the second batch.
QCoro::Task<bool> ToolRunner::runRound(std::vector<ToolCall> &calls,
                                       std::function<void(const std::vector<ToolCall> &)> update) {
    size_t next = 0;
    while (next < calls.size()) {
        const std::optional<Conversation> chat = conversation();
        const Conversation *current = chat ? &*chat : nullptr;
        const ToolPermissions &permissions = *setup_.permissions;
        // Starts at one call, so a call that fits neither kind of batch runs alone and the loop
        // always moves forward.
        size_t end = next + 1;
        if (permissions.runsAlongside(calls[next], current)) {
            while (end < calls.size() && permissions.runsAlongside(calls[end], current))
                ++end;
        } else if (std::optional<QString> first = permissions.fileChangedAlongside(calls[next], current)) {
            // A second change of the same path ends the batch, because it has to be planned from
            // the text the first one leaves behind.
            QSet<QString> paths = {*first};
            while (end < calls.size()) {
                const std::optional<QString> path = permissions.fileChangedAlongside(calls[end], current);
                if (!path || paths.contains(*path))
                    break;
                paths.insert(*path);
                ++end;
            }
        }
        // Tasks start at once and interleave at their waits; they are awaited in index order.
        std::vector<QCoro::Task<bool>> batch;
        for (size_t i = next; i < end; ++i)
            batch.push_back(run(Slot{&calls, i, update}));
        // Each task is awaited even after one returned false, since the others still work on
        // `calls` and on this runner.
        bool allRan = true;
        for (QCoro::Task<bool> &task : batch) {
            const bool ran = co_await task;
            allRan = allRan && ran;
        }
        // False means only that the reply stopped; a call that failed or was refused has an output
        // and returns true.
        if (!allRan)
            co_return false;
        next = end;
    }
    co_return true;
}

// Returns false as soon as the reply is found inactive, leaving the output unset, and true once an
// output is stored. The slot is taken by value, so it stays valid across the waits.
QCoro::Task<bool> ToolRunner::run(Slot slot) {
    const ToolCall call = slot.current();
    const QString name = call.hasName() ? call.name() : QString();
    const Json input = call.input();
    const std::optional<QString> id = idOf(call);
    // Taken before this call counts itself. With changeCount_ at 4, an editFile gets changesBefore
    // 4 and raises the count to 5; a grep leaves it at 4.
    const int changesBefore = changeCount_;
    if (!lookOnlyTools().contains(name))
        ++changeCount_;

    std::optional<Json> output;
    bool toRun = false;
    // Marks the calls that get the hooks after a tool: those that ran, and file changes that
    // weren't declined. Refused, blocked and declined calls skip them.
    bool counted = false;
    const std::optional<QString> skill =
        name == QLatin1String("use_skill") ? llm::textAt(input, "skillName") : std::optional<QString>();
    if (skill && setup_.loadedSkills.contains(*skill)) {
        output = QStringLiteral("The `") + *skill +
                 QStringLiteral(
                     "` skill is already loaded in this conversation. Follow its instructions above "
                     "instead of loading it again.");
    } else {
        // Entered before the first wait, so a second call for the same skill in the same batch
        // already finds it loaded.
        if (skill)
            setup_.loadedSkills.insert(*skill);
        std::optional<ToolPermission> verdict;
        // A tool the permissions know but this runner wasn't given is refused before any hook or
        // question. A name unknown to both goes on to the permission check.
        if (setup_.permissions->toolNames.contains(name) && !setup_.tools.contains(name))
            verdict = RefuseTool{toolError(name + QStringLiteral(" isn't available to you."))};
        else {
            const std::optional<Conversation> chat = conversation();
            verdict = setup_.permissions->check(call, chat ? &*chat : nullptr);
        }
        HookOutcome before;
        if (!std::holds_alternative<RefuseTool>(*verdict)) {
            QCoro::Task<HookOutcome> hooked = setup_.hooks->beforeTool(name, input, id);
            before = co_await hooked;
        }
        if (!isActive())
            co_return false;
        // The order of these branches sets the precedence: a refusal stands whatever a hook says,
        // and a hook's block comes before any question to the user.
        if (const auto *refused = std::get_if<RefuseTool>(&*verdict)) {
            output = refused->output;
        } else if (before.decision == HookDecision::block) {
            output = toolError(QStringLiteral("A PreToolUse hook blocked this call, so it didn't run") +
                               (before.reason ? QStringLiteral(": ") + *before.reason : QStringLiteral(".")));
        } else if (std::holds_alternative<ReviewFileChange>(*verdict)) {
            // The runner makes file changes itself, so toRun stays false here. An empty result
            // means the reply stopped.
            QCoro::Task<std::optional<Json>> changing = name == QLatin1String("applyPatch")
                                                            ? applyPatch(slot, before.decision)
                                                            : changeFile(slot, before.decision, changesBefore);
            output = co_await changing;
            if (!output)
                co_return false;
            counted = !isDeclined(*output);
        } else if (const auto *asked = std::get_if<AskForTool>(&*verdict)) {
            // A hook's allow stands in for the user's yes. Otherwise askFor returns nothing for a
            // yes, and any output it does return keeps the tool from running.
            if (before.decision != HookDecision::allow) {
                QCoro::Task<std::optional<Json>> asking = askFor(slot.current(), asked->declinedOutput);
                output = co_await asking;
            }
            toRun = !output;
        } else if (before.decision == HookDecision::ask) {
            QCoro::Task<std::optional<Json>> asking =
                askFor(slot.current(), declinedOutput(QStringLiteral("The user declined this call.")));
            output = co_await asking;
            toRun = !output;
        } else {
            toRun = true;
        }
    }

    // askFor hands back the declined output when the reply stops during a question; this test
    // keeps that from being stored as the user's answer.
    if (!isActive())
        co_return false;
    QElapsedTimer started;
    started.start();
    const std::optional<QString> subagentType = name == QLatin1String("task") || name == QLatin1String("explore")
                                                    ? std::optional<QString>(hooks::subagentTypeOf(input, name))
                                                    : std::nullopt;
    if (toRun) {
        // A SubagentStart hook's context goes in front of the task in this copy only: context "C"
        // and task "T" give "C", a blank line and "T". The later hooks still get the model's own
        // input.
        Json toolInput = input;
        if (subagentType && setup_.hooks->has(hooks::HookEvent::subagentStart)) {
            QCoro::Task<HookOutcome> starting = setup_.hooks->atSubagentStart(*subagentType, id);
            const HookOutcome outcome = co_await starting;
            if (!isActive())
                co_return false;
            if (outcome.context && toolInput.is_object() && toolInput.contains("task") && toolInput["task"].is_string())
                toolInput["task"] = *outcome.context + QStringLiteral("\n\n") + toolInput["task"].get<QString>();
        }
        // The mark has to be taken before the command starts, as keepCommandChanges compares
        // against it. A background command is left out because it may still be working when its
        // call returns.
        std::optional<tools::CommandMark> mark;
        std::optional<QString> unkeptNote;
        if (name == QLatin1String("runTerminalCommand") && setup_.workingDirectory && setup_.commandChanges &&
            !(input.is_object() && input.contains("runInBackground") && input["runInBackground"].is_boolean() &&
              input["runInBackground"].get<bool>())) {
            QCoro::Task<std::optional<tools::CommandMark>> marking =
                setup_.commandChanges->mark(*setup_.workingDirectory);
            mark = co_await marking;
            if (!mark)
                unkeptNote = setup_.commandChanges->takeDisabledNote();
        }
        if (!isActive())
            co_return false;
        // Applies each change to the call's present state, so progress doesn't wipe out what was
        // stored before it. Progress that arrives after the reply stopped is dropped.
        ToolProgress progress = [this, slot](const std::function<ToolCall(const ToolCall &)> &change) {
            if (isActive())
                slot.update(change(slot.current()));
        };
        QCoro::Task<Json> running = runTool(slot.current(), toolInput, progress);
        output = co_await running;
        if (mark && isActive()) {
            QCoro::Task<> keeping = keepCommandChanges(*mark, slot);
            co_await keeping;
        }
        // The command ran all the same; the user and the model learn once that its changes to
        // files can't be shown or restored in this run.
        if (unkeptNote && output->is_object())
            (*output)["commandChangesNote"] = *unkeptNote;
        counted = true;
    }

    if (!isActive())
        co_return false;
    if (counted) {
        const qint64 duration = started.elapsed();
        const std::optional<QString> failure = hooks::toolFailureOf(name, *output);
        HookOutcome after;
        if (failure) {
            QCoro::Task<HookOutcome> hooked = setup_.hooks->afterToolFailure(name, input, *failure, id, duration);
            after = co_await hooked;
        } else {
            QCoro::Task<HookOutcome> hooked = setup_.hooks->afterTool(name, input, *output, id, duration);
            after = co_await hooked;
        }
        if (!isActive())
            co_return false;
        HookOutcome stopped;
        // A subagent started in the background has no final report yet, so its stop hook isn't run
        // here.
        if (subagentType && !failure && !isBackgroundStart(*output) &&
            setup_.hooks->has(hooks::HookEvent::subagentStop)) {
            QCoro::Task<HookOutcome> stopping =
                setup_.hooks->atSubagentStop(*subagentType, id, hooks::subagentReportOf(*output));
            stopped = co_await stopping;
            if (!isActive())
                co_return false;
        }
        QStringList feedback;
        if (after.decision == HookDecision::block)
            feedback.append(
                after.reason.value_or(QStringLiteral("A ") +
                                      (failure ? QStringLiteral("PostToolUseFailure") : QStringLiteral("PostToolUse")) +
                                      QStringLiteral(" hook flagged this call.")));
        if (after.context)
            feedback.append(*after.context);
        if (stopped.decision == HookDecision::block)
            feedback.append(stopped.reason.value_or(QStringLiteral("A SubagentStop hook flagged this report.")));
        if (stopped.context)
            feedback.append(*stopped.context);
        // Output that isn't an object is wrapped to make room for the feedback: "ok" with the
        // notes A and B becomes {"output": "ok", "hookFeedback": "A\n\nB"}.
        if (!feedback.isEmpty()) {
            Json wrapped = output->is_object() ? *output : Json{{"output", *output}};
            wrapped["hookFeedback"] = feedback.join(QStringLiteral("\n\n"));
            output = std::move(wrapped);
        }
    }

    if (name == QLatin1String("readFile") && output->is_object() && !output->contains("error")) {
        if (const std::optional<QString> path = llm::textAt(*output, "path")) {
            // The read may have been a window of a huge file, whose whole text is hashed here: on a
            // worker, as the read itself was, so the UI thread never streams it. A file that can't be
            // hashed stays untracked.
            std::function<std::optional<QString>(const StopToken &)> work = [file = *path](const StopToken &) {
                return tools::fileTextHash(file);
            };
            QCoro::Task<std::optional<QString>> hashing =
                runStoppable<std::optional<QString>>(std::move(work), std::nullopt, std::chrono::seconds(120));
            std::optional<QString> hash;
            try {
                hash = co_await hashing;
            } catch (const IsolateStoppedError &) {
            } catch (const RemoteError &) {
            }
            if (!isActive())
                co_return false;
            if (hash) {
                // Kept twice: in seenFiles for later changes in this reply, and on the call
                // itself. The silent update is enough, as the one below announces the list.
                setup_.seenFiles.insert(*path, *hash);
                ToolCall seen = slot.current();
                seen.seenFileHash = *hash;
                slot.update(seen, false);
            }
        }
    }
    // Read afresh, because progress, diffs, snapshots and nested changes may have been stored
    // since `call` was copied at the start.
    ToolCall done = slot.current();
    done.output = std::move(output);
    slot.update(done);
    co_return true;
}

// Runs with an input that may differ from the stored one, and the context is built from that same
// input. A missing or null tool gives an error output.
QCoro::Task<Json> ToolRunner::runTool(ToolCall call, Json input, ToolProgress progress) {
    const QString name = call.hasName() ? call.name() : QString();
    const auto tool = setup_.tools.find(name);
    if (tool == setup_.tools.end() || !*tool)
        co_return toolError(QStringLiteral("Unknown tool: ") + name);
    ToolCall withItsInput = withInput(call, std::move(input));
    genkit::ToolContext context;
    if (setup_.contextFor)
        context = setup_.contextFor(withItsInput, progress);
    QCoro::Task<Json> running = pelto::runtime::runTool(**tool, withItsInput, std::move(context), setup_.cancel);
    co_return co_await running;
}

// An empty result means go ahead; a value is the output to store instead of running.
// PermissionRequest hooks answer first, so their allow also works for a runner that can't ask.
QCoro::Task<std::optional<Json>> ToolRunner::askFor(ToolCall call, Json declined) {
    const QString name = call.hasName() ? call.name() : QString();
    if (setup_.hooks->has(hooks::HookEvent::permissionRequest)) {
        QCoro::Task<HookOutcome> hooked = setup_.hooks->atPermissionRequest(name, call.input());
        const HookOutcome outcome = co_await hooked;
        if (!isActive())
            co_return declined;
        if (outcome.decision == HookDecision::allow)
            co_return std::nullopt;
        if (outcome.decision == HookDecision::block) {
            co_return declinedOutput(QStringLiteral("A PermissionRequest hook denied this call, so it didn't run") +
                                     (outcome.reason ? QStringLiteral(": ") + *outcome.reason : QStringLiteral(".")));
        }
    }
    if (!setup_.ask)
        co_return cannotAskOutput(declined);
    QCoro::Task<bool> asking = askInTurn(std::move(call));
    const bool yes = co_await asking;
    if (yes)
        co_return std::nullopt;
    co_return declined;
}

// Lets one question through at a time. asking_ is the end of a chain: with A, B and C asking
// together, B waits for A's turn to finish and C for B's.
QCoro::Task<bool> ToolRunner::askInTurn(ToolCall call) {
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    // Read and replaced with no wait in between, so no two calls end up behind the same earlier
    // question.
    QFuture<void> earlier = asking_;
    asking_ = turn->future();
    if (!earlier.isFinished())
        co_await earlier;
    bool answer = false;
    try {
        // The reply may have stopped while this call waited its turn; the question is then not put
        // and the answer is no.
        if (isActive()) {
            QCoro::Task<bool> asking = setup_.ask(std::move(call));
            answer = co_await asking;
        }
    } catch (...) {
        // A failed question counts as a no. The exception mustn't leave here, because the turn
        // below has to finish or the questions behind it would wait forever.
        answer = false;
    }
    turn->finish();
    co_return answer;
}

}  // namespace pelto::runtime
