// Preparing and running a registered reply: its hooks and prompt hooks, clearing and summarising a
// long context, what the question learns (git head, files changed since), the spend limit, then the
// agent loop with the chat's callbacks, the marks of its stop, and the one clean-up every run ends
// with.
#include <cmath>

#include "agent/hooks/hook_texts.h"
#include "agent/llm/retry_policy.h"
#include "agent/permissions/claude_settings_rules.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/prepare_agent_loop.h"
#include "agent/runtime/reply_history.h"
#include "agent/runtime/tool_output_clearing.h"
#include "agent/tools/file_tool_routines.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/side_model.h"
#include "shared/core/app_log.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// checkPrompt runs no prompt hooks on a question that opens with exactly this text.
constexpr char kStopHookFeedback[] = "Stop hook feedback:";

QCoro::Task<bool> refused() { co_return false; }

QCoro::Task<> nothing() { co_return; }

// Case and outer spaces are ignored: " Notes" matches "notes", but "Notes 2" does not.
bool sameApp(const QString &a, const QString &b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

}  // namespace

// The question exists twice: last in toSend, which the model gets, and second to last in the chat,
// where the reply follows it. Both are changed so that the stored chat matches what was sent.
// `change` can thus run twice and has to give the same result both times.
void ChatController::updateQuestion(const std::shared_ptr<Reply> &reply,
                                    const std::function<void(ChatMessage &)> &change) {
    if (!reply->toSend.empty() && reply->toSend.back().role == ChatRole::user)
        change(reply->toSend.back());
    updateMessages(reply->id, [&change](MessageList messages) {
        if (messages.size() < 2)
            return messages;
        ChatMessage question = messages[messages.size() - 2];
        change(question);
        messages.set(messages.size() - 2, std::move(question));
        return messages;
    });
}

std::shared_ptr<hooks::ReplyHooks> ChatController::replyHooksFor(const QString &id, QList<hooks::AgentHook> allowed,
                                                                 std::optional<QString> projectFolder,
                                                                 std::shared_ptr<genkit::Genkit> instance,
                                                                 const AiSettings &settings) {
    auto replyHooks = std::make_shared<hooks::ReplyHooks>();
    replyHooks->hooks = std::move(allowed);
    replyHooks->cwd = std::move(projectFolder);
    replyHooks->sessionId = id;
    replyHooks->askModel = replyHookAsker(*services_.aiSettings, std::move(instance), settings);
    // Asked anew at each call, so a permission mode switched while the reply runs reaches the next
    // hook.
    replyHooks->permissionMode = [this, alive = alive_, id]() -> std::optional<QString> {
        if (!*alive)
            return std::nullopt;
        return hookPermissionMode(id);
    };
    return replyHooks;
}

// Each way out calls `end` once: preparation threw, preparation said no, or the loop finished or
// threw. A path without it would leave the run and its draft registered for the chat.
QCoro::Task<void> ChatController::runReply(std::shared_ptr<Reply> reply) {
    const Lifetime alive = alive_;
    // Once the controller is gone only the draft is ours to let go of.
    const auto end = [this, &alive, &reply](bool sendQueued, const ReplyOutcome &outcome) {
        if (*alive)
            cleanUp(reply, sendQueued, outcome);
        else
            reply->draft->dispose();
    };
    bool prepared = false;
    try {
        QCoro::Task<bool> preparing = prepareReply(reply);
        prepared = co_await preparing;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // An error that arrives after the run was stopped is not put on the chat. Flushing first
        // gets the text written so far into the chat before the failure is recorded.
        if (*alive && isActive(reply->run)) {
            reply->draft->flush();
            failReply(reply->id, error);
        }
        end(false, {std::nullopt, runtime::replyErrorText(error)});
        co_return;
    }
    if (!prepared) {
        // False stands for a stop, a destroyed controller or a prompt blocked by a hook. If the
        // controller still lives, the outcome is reported as cancelled.
        end(false, {runtime::AgentStop::cancelled, std::nullopt});
        co_return;
    }
    ReplyOutcome outcome;
    try {
        QCoro::Task<runtime::AgentStop> running = runLoop(reply);
        const runtime::AgentStop stop = co_await running;
        outcome.stop = stop;
        if (*alive && stop != runtime::AgentStop::cancelled)
            endCommonly(reply, stop);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        outcome.failure = runtime::replyErrorText(error);
        if (*alive && isActive(reply->run)) {
            reply->draft->flush();
            failReply(reply->id, error);
        }
    }
    // endedCommonly becomes true in endCommonly, so a cancelled reply, or one whose loop failed,
    // passes false for sendQueued.
    end(reply->endedCommonly, outcome);
}

// Returns true when the loop may start. The order matters: the prompt check needs the hooks, a
// blocked prompt costs no summary, and the question is annotated after the context has shrunk, so
// its notes fit what is really sent.
QCoro::Task<bool> ChatController::prepareReply(std::shared_ptr<Reply> reply) {
    const Lifetime alive = alive_;
    const QString id = reply->id;
    const auto active = [this, alive, run = reply->run] { return *alive && isActive(run); };
    if (reply->hooksLoading) {
        QCoro::Task<QList<hooks::AgentHook>> &loading = *reply->hooksLoading;
        QList<hooks::AgentHook> allowed = co_await loading;
        if (!active())
            co_return false;
        reply->hooks = replyHooksFor(id, std::move(allowed), reply->projectFolder, reply->instance, reply->settings);
    }
    if (!active())
        co_return false;
    hookSessions_.started(id, *reply->hooks);

    if (reply->submitted) {
        QCoro::Task<bool> checking = checkPrompt(reply);
        if (!co_await checking)
            co_return false;
    }

    const qint64 compactAt = reply->settings.compactAtTokens();
    // Clearing comes before compaction because it can lower the estimate tested below and make a
    // summary unnecessary.
    if (reply->settings.clearOldToolOutputs &&
        runtime::contextTokensOf(reply->toSend) >= runtime::toolOutputClearThreshold(compactAt)) {
        std::vector<ChatMessage> looked = reply->toSend;
        // A continued reply is itself the last message, so its own tool outputs are kept out of
        // the search.
        if (reply->continuing && !looked.empty())
            looked.pop_back();
        const std::vector<runtime::CallPosition> positions = runtime::toolOutputsToClear(looked);
        if (!positions.empty()) {
            reply->toSend = runtime::clearToolOutputs(reply->toSend, positions);
            // Finds the earliest changed message whatever the order of the positions. With
            // positions in messages 5 and 3, `from` is 3; in a chat of eight whose toSend has
            // seven, messages 3 to 6 are replaced and the reply at 7 is untouched. The indexes
            // match because toSend is the chat without that reply.
            std::size_t from = positions.front().message;
            for (const runtime::CallPosition &position : positions)
                from = std::min(from, position.message);
            updateMessages(id, [&reply, from](MessageList messages) {
                for (std::size_t i = from; i < reply->toSend.size() && i < messages.size(); ++i)
                    messages.set(i, reply->toSend[i]);
                return messages;
            });
        }
    }

    // A value below 1 switches compaction off. At 100000, an estimate of 100000 compacts and one
    // of 99999 does not.
    if (compactAt >= 1 && runtime::contextTokensOf(reply->toSend) >= compactAt) {
        try {
            if (reply->hooks->has(hooks::HookEvent::preCompact)) {
                QCoro::Task<hooks::HookOutcome> compacting = reply->hooks->beforeCompact(QStringLiteral("auto"));
                co_await compacting;
            }
            QCoro::Task<bool> summarizing =
                summarize(id, reply->instance, reply->run->cancel, reply->model, reply->settings);
            const bool attached = co_await summarizing;
            if (attached && *alive) {
                if (const ConversationPtr chat = conversation(id)) {
                    // The summary went into the chat, not into toSend, so the list is read back
                    // from there and the empty reply dropped again, as in generate.
                    reply->toSend = chat->messages.toVector();
                    if (!reply->continuing && !reply->toSend.empty())
                        reply->toSend.pop_back();
                }
            }
        } catch (...) {
            // A failed summary is only logged, and the reply goes on with the long context. A stop
            // during it is caught by the check that follows.
            appLog(QStringLiteral("Failed to compact the conversation: ") +
                   runtime::replyErrorText(std::current_exception()));
        }
        if (!active())
            co_return false;
    }

    QCoro::Task<void> annotating = annotateQuestion(reply);
    co_await annotating;
    if (!active())
        co_return false;

    if (reply->branchLoading) {
        QCoro::Task<std::optional<QString>> &reading = *reply->branchLoading;
        reply->branch = co_await reading;
    }
    if (reply->sandboxLoading) {
        QCoro::Task<std::optional<SandboxKind>> &probing = *reply->sandboxLoading;
        reply->sandbox = co_await probing;
    }
    if (!active())
        co_return false;
    const double limit = reply->settings.spendLimit;
    if (std::isfinite(limit) && limit > 0) {
        const double spent = costOf(id, reply->settings, reply->draft.get());
        // Gives the next multiple of the limit above what is spent. With a limit of 5, a cost of
        // 12 gives (2 + 1) * 5 = 15, and exactly 10 gives 15 as well. A chat past its limit thus
        // gets a further step with a new reply instead of stopping at once. A zero, negative,
        // infinite or NaN limit sets no threshold.
        reply->spendThreshold = (std::floor(spent / limit) + 1) * limit;
    }
    co_return true;
}

QCoro::Task<bool> ChatController::checkPrompt(std::shared_ptr<Reply> reply) {
    const Lifetime alive = alive_;
    if (reply->toSend.empty())
        co_return true;
    const ChatMessage question = reply->toSend.back();
    // Hook context already on the question means the hooks have been asked about it before, so
    // answering it again does not ask them twice.
    if (question.role != ChatRole::user || question.hookContext ||
        question.text.startsWith(QLatin1String(kStopHookFeedback)))
        co_return true;
    // Session-start hooks count only in a chat without earlier messages; there the question is
    // checked even when no prompt hook is set.
    const bool startsSession = reply->fresh && reply->hooks->has(hooks::HookEvent::sessionStart);
    if (!reply->hooks->has(hooks::HookEvent::userPromptSubmit) && !startsSession)
        co_return true;
    QCoro::Task<hooks::HookOutcome> asking = reply->hooks->beforePrompt(question.text, reply->fresh);
    const hooks::HookOutcome outcome = co_await asking;
    if (!*alive || !isActive(reply->run))
        co_return false;
    if (outcome.decision == hooks::HookDecision::block) {
        const QString blocked = hooks::promptBlockedText(outcome.reason, question.text);
        // Puts back the messages from before the question, which takes away both it and the empty
        // reply; a new chat stays, without messages. generate has already saved the question,
        // hence the save below.
        updateConversation(reply->id, [&reply, &blocked](Conversation chat) {
            chat.messages = reply->before;
            chat.error = blocked;
            return chat;
        });
        save();
        co_return false;
    }
    if (outcome.context)
        updateQuestion(reply, [&outcome](ChatMessage &message) { message.hookContext = outcome.context; });
    co_return true;
}

// Fills only what is still empty, so a question answered again keeps the git head and the file
// changes noted the first time.
QCoro::Task<void> ChatController::annotateQuestion(std::shared_ptr<Reply> reply) {
    const Lifetime alive = alive_;
    // Tested again after the first wait. When continuing, the last message is the reply, and there
    // is no new question to annotate.
    const auto asks = [&reply] {
        return !reply->continuing && !reply->toSend.empty() && reply->toSend.back().role == ChatRole::user;
    };
    if (asks() && reply->folder && !reply->toSend.back().gitHead) {
        QCoro::Task<std::optional<QString>> reading = services_.git->head(*reply->folder);
        const std::optional<QString> head = co_await reading;
        if (!*alive || !isActive(reply->run))
            co_return;
        if (head)
            updateQuestion(reply, [&head](ChatMessage &message) { message.gitHead = head; });
    }
    if (asks() && reply->tools.hasFiles && !reply->toSend.back().changedFiles) {
        // Only messages before the question count, as they stand after clearing and compaction. If
        // no files are known from them, there is nothing to hash.
        const std::vector<ChatMessage> earlier(reply->toSend.begin(), reply->toSend.end() - 1);
        const QMap<QString, std::optional<QString>> known = runtime::knownFiles(earlier);
        if (known.isEmpty())
            co_return;
        // Hashing the files reads them all, which is no work for the UI thread.
        std::function<QMap<QString, std::optional<QString>>(const StopToken &)> work = [known](const StopToken &) {
            return tools::filesChangedSince(known);
        };
        QCoro::Task<QMap<QString, std::optional<QString>>> hashing =
            runStoppable<QMap<QString, std::optional<QString>>>(std::move(work));
        const QMap<QString, std::optional<QString>> changed = co_await hashing;
        if (!*alive || !isActive(reply->run) || changed.isEmpty())
            co_return;
        ChangedFiles files;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            files.emplace_back(it.key(), it.value());
        updateQuestion(reply, [&files](ChatMessage &message) { message.changedFiles = files; });
    }
}

// Hands the agent loop its inputs and callbacks. Callbacks that use the controller test the alive
// flag first, and once it is gone they answer with no, nothing or an empty value.
QCoro::Task<runtime::AgentStop> ChatController::runLoop(std::shared_ptr<Reply> reply) {
    const Lifetime alive = alive_;
    const QString id = reply->id;
    const std::shared_ptr<Run> run = reply->run;
    const auto active = [this, alive, run] { return *alive && isActive(run); };

    runtime::AgentLoopInputs in;
    in.folder = reply->projectFolder;
    in.tools = reply->tools;
    in.settings = reply->settings;
    in.sandboxKind = reply->sandbox;
    in.model = reply->model;
    in.orchestrator = reply->instance;
    in.messages = reply->toSend;
    in.draft = reply->draft;
    in.folderContext = reply->context;
    in.gitBranch = reply->branch;
    in.hooks = reply->hooks;
    in.cancel = run->cancel;
    in.isActive = active;
    // A queued message or a finished background agent's report goes out once this round is done.
    in.isInterrupted = [this, alive, id] { return *alive && (state_->queuedMessages.contains(id) || hasReports(id)); };
    // Held weakly so that this callback does not keep the draft alive. The threshold was fixed in
    // preparation: at 15, a cost of exactly 15 already counts as over.
    if (reply->spendThreshold) {
        const std::weak_ptr<runtime::ReplyDraft> draft = reply->draft;
        in.overSpendLimit = [this, alive, id, draft, settings = reply->settings, limit = *reply->spendThreshold] {
            const std::shared_ptr<runtime::ReplyDraft> held = draft.lock();
            return *alive && costOf(id, settings, held.get()) >= limit;
        };
    }
    // With a message queued the stop hooks are skipped, because the chat does not stop at this
    // answer.
    if (reply->hooks->has(hooks::HookEvent::stop)) {
        in.beforeAnswer = [this, alive, id, reply]() -> QCoro::Task<> {
            if (!*alive || state_->queuedMessages.contains(id))
                return nothing();
            return runStopHooks(id, reply->hooks, reply->toSend, reply->run);
        };
    }
    in.onEvent = [this, alive, id](const runtime::AgentEvent &event) {
        if (*alive)
            onLoopEvent(id, event);
    };
    in.retryDelay = [](int attempt) { return llm::retryDelay(attempt); };
    in.conversation = [this, alive, id]() -> std::optional<Conversation> {
        const ConversationPtr chat = *alive ? conversation(id) : nullptr;
        return chat ? std::optional<Conversation>(*chat) : std::nullopt;
    };
    in.askUser = [this, alive, id](ToolCall call) { return *alive ? askApproval(id, std::move(call)) : refused(); };
    // The rules are looked up at each call, so one granted during this reply already counts. They
    // are filed under the reply's folder, or the project's if it has none. Sorting gives the same
    // grants the same order each time.
    if (reply->projectFolder)
        in.sessionRules = [this, alive, folder = reply->folder.value_or(*reply->projectFolder)] {
            if (!*alive)
                return permissions::AgentCommandRules();
            const auto granted = allowRules_.find(folder);
            if (granted == allowRules_.end())
                return permissions::AgentCommandRules();
            QStringList rules = granted->second.values();
            rules.sort();
            return permissions::claudeAllowRules(rules);
        };
    in.backgroundAgents = backgroundAgents(id);
    in.appAllowed = [this, alive, id, settings = reply->settings](const QString &app) {
        if (!*alive)
            return false;
        // The chat's own grants are compared in lower case, so they must be stored that way. The
        // saved list is read live rather than from the reply's settings, so an app allowed
        // meanwhile counts too.
        if (allowedApps_[id].contains(app.toLower()))
            return true;
        const AiSettings &current = services_.aiSettings->settings();
        return std::any_of(current.computerUseApps.begin(), current.computerUseApps.end(),
                           [&app](const QString &allowed) { return sameApp(allowed, app); });
    };
    in.commandChanges = services_.commandChanges;

    // The prepared loop has to stay in this frame until the run ends, as the awaited task works on
    // it.
    runtime::PreparedAgentLoop prepared = runtime::prepareAgentLoop(std::move(in));
    QCoro::Task<runtime::AgentStop> running = prepared.loop->run(prepared.requestMessages);
    const runtime::AgentStop stop = co_await running;
    co_return stop;
}

// The bookkeeping comes before the signal, so receivers find the chat already updated. Events
// without a case of their own are still passed on.
void ChatController::onLoopEvent(const QString &id, const runtime::AgentEvent &event) {
    using Kind = runtime::AgentEvent::Kind;
    const auto draft = drafts_.find(id);
    switch (event.kind) {
    case Kind::requestRetrying:
        setRetrying(id, event.attempt);
        break;
    case Kind::toolRoundStarted:
        // The running round is that of the draft's newest tool call; without calls or a round
        // number, the entry stays as it was.
        if (draft != drafts_.end() && !draft->second->toolCalls().empty())
            if (const std::optional<qint64> round = draft->second->toolCalls().back().round)
                roundsRunning_[id] = *round;
        touchLastEntry(id);
        break;
    case Kind::toolRoundFinished:
        roundsRunning_.erase(id);
        keepToolRound(id);
        break;
    default:
        break;
    }
    emit agentEvent(id, event);
}

// The reply is taken to be the chat's last message, so nothing may be added behind it while its
// draft is still drawing.
void ChatController::drawReply(const QString &chatId, runtime::ReplyDraft &draft) {
    updateMessages(chatId, [&draft](MessageList messages) {
        if (!messages.empty())
            messages.set(messages.size() - 1, draft.applyTo(messages.back()));
        return messages;
    });
}

void ChatController::keepToolRound(const QString &chatId) {
    // Flushing first brings what the draft still holds into the chat; saving first would write the
    // older state.
    if (const auto draft = drafts_.find(chatId); draft != drafts_.end())
        draft->second->flush();
    save();
}

void ChatController::endCommonly(const std::shared_ptr<Reply> &reply, runtime::AgentStop stop) {
    // Comes before the marks below, so that they land on the finished text.
    reply->draft->flush();
    if (stop == runtime::AgentStop::toolTurnLimit || stop == runtime::AgentStop::spendLimit) {
        const qint64 turns = reply->settings.maxToolTurns;
        const std::optional<double> spend = reply->spendThreshold;
        updateMessages(reply->id, [stop, turns, spend](MessageList messages) {
            if (messages.empty())
                return messages;
            // Records which limit ended the reply: the number of turns allowed, or the threshold
            // reached, such as 15 with a limit of 5.
            ChatMessage marked = messages.back();
            if (stop == runtime::AgentStop::toolTurnLimit)
                marked.toolTurnLimit = turns;
            else
                marked.spendLimit = spend;
            messages.set(messages.size() - 1, std::move(marked));
            return messages;
        });
    }
    reply->endedCommonly = true;
    // With a message queued the chat goes straight on, so the hook session is not told that it
    // waits.
    if (!state_->queuedMessages.contains(reply->id))
        hookSessions_.waiting(reply->id);
    if (reply->isNew) {
        // The title comes when it comes; the reply's end does not wait for it.
        QCoro::Task<void> naming = nameConversation(reply->id, reply->title, reply->settings);
        Q_UNUSED(naming);
    }
}

void ChatController::cleanUp(const std::shared_ptr<Reply> &reply, bool sendQueued, const ReplyOutcome &outcome) {
    const QString id = reply->id;
    // A stopped run no longer draws into the chat, where a newer reply may be writing by now.
    if (isActive(reply->run))
        reply->draft->flush();
    reply->draft->dispose();
    // Compared by identity, here and for the run below: a newer reply in the same chat may have
    // put its own under this id, and those must stay.
    if (const auto draft = drafts_.find(id); draft != drafts_.end() && draft->second == reply->draft)
        drafts_.erase(draft);
    if (const auto run = runs_.find(id); run != runs_.end() && run->second == reply->run)
        finish(id, sendQueued);
    // Sent last, once the draft and run are let go of, and also for a run that no longer held the
    // chat.
    emit replyEnded(id, outcome);
}

}  // namespace pelto
