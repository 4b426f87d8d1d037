/*
 * Drives one reply of the agent: it sends the conversation to the model, runs the tools the model
 * calls, adds their results and asks again until a stop reason is found. The message list holds
 * what the next request sends, while the draft holds what the reply has so far, and a tool round
 * updates both. Within a round the usage is taken first, then the calls run, repeats are noted,
 * the messages are added and old outputs are cleared; the later steps rely on the earlier ones.
 */
#include "agent/runtime/agent_loop.h"

#include <QSet>

#include "agent/llm/chat_request_messages.h"
#include "agent/llm/chat_token_usage.h"
#include "agent/llm/prompt_cache_client.h"
#include "agent/llm/web_search_client.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/tool_output_clearing.h"

namespace pelto::runtime {

using genkit::Message;
using genkit::Part;
using genkit::Role;

namespace {

// Counted over the whole run and not reset by a tool round in between.
constexpr int kMostContinuations = 3;
// The third identical result already carries the note, and so does each later one until a new file
// change resets the counts.
constexpr int kRepeatsBeforeNote = 3;

const QString kCutCallsPrompt = QStringLiteral(
    "Your reply hit the output token limit while you were writing a tool call, so the call was cut off and not "
    "run. Make it again in smaller pieces: split a large file into a short `writeFile` and then `editFile` calls "
    "that add the rest, or one change into several. Don't apologize or recap.");
const QString kCutTextPrompt = QStringLiteral(
    "Your reply hit the output token limit and was cut off. Carry on exactly where it stopped, mid-sentence or "
    "mid-code-block if that's where it was, without repeating anything already written, apologizing or "
    "recapping. If much is left, be more concise or split the rest into smaller pieces.");

bool isRepeatable(const QString &name) {
    static const QSet<QString> names = {
        QStringLiteral("readFile"),      QStringLiteral("writeFile"), QStringLiteral("editFile"),
        QStringLiteral("listDirectory"), QStringLiteral("glob"),      QStringLiteral("grep"),
        QStringLiteral("codeNav"),       QStringLiteral("repoMap"),   QStringLiteral("runTerminalCommand"),
        QStringLiteral("webFetch"),      QStringLiteral("webSearch"),
    };
    return names.contains(name);
}

bool isFileChange(const QString &name) {
    return name == QLatin1String("writeFile") || name == QLatin1String("editFile") ||
           name == QLatin1String("applyPatch");
}

QString jsonText(const Json &value) { return QString::fromUtf8(toJsonBytes(value)); }

std::optional<QString> repeatKey(const ToolCall &call) {
    // The key joins name, input and output, so the same call with a different result starts a
    // count of its own. A call without output or name, or of a tool not listed above, has no key
    // and is not counted.
    if (!call.output || !call.hasName() || !isRepeatable(call.name()))
        return std::nullopt;
    return jsonText(Json::array({Json(call.name()), call.input(), call.textOutput().value_or(Json())}));
}

bool succeeded(const Json &output) {
    if (!output.is_object())
        return true;
    const auto error = output.find("error");
    const auto declined = output.find("declined");
    // An "error" that is null counts as no error, and only a "declined" that is exactly true
    // counts as a refusal. Output that is not an object cannot carry either and passes as success.
    return (error == output.end() || error->is_null()) && (declined == output.end() || *declined != Json(true));
}

QString repeatNote(int count) {
    return QStringLiteral(
               "You have made this exact call %1 times in this reply and got the same result each "
               "time. Repeating it won't change the result: use what it returned, try another approach, "
               "or ask the user.")
        .arg(count);
}

bool any(const std::vector<ToolCall> &calls, const std::function<bool(const ToolCall &)> &test) {
    // A test that was not set matches nothing; calling an empty std::function would throw.
    return test && std::any_of(calls.begin(), calls.end(), test);
}

Message toolMessageOf(const std::vector<ToolCall> &calls) {
    Message message{Role::tool, {}};
    for (const ToolCall &call : calls)
        message.content.push_back(llm::toolResponsePart(call));
    return message;
}

}  // namespace

StartAgentRequest startRequestWith(std::shared_ptr<genkit::Model> model, genkit::GenerateRequest base) {
    return [model = std::move(model), base = std::move(base)](std::vector<Message> messages, llm::ScopePtr scope) {
        // The base is copied for each request, so the function can be called again for a retry or
        // a later round. Its own messages stay in front and the conversation follows them.
        genkit::GenerateRequest request = base;
        request.messages.insert(request.messages.end(), std::make_move_iterator(messages.begin()),
                                std::make_move_iterator(messages.end()));
        request.scope = std::move(scope);
        return model->generate(std::move(request));
    };
}

AgentLoop::AgentLoop(AgentLoopSetup setup) : setup_(std::move(setup)) {}

void AgentLoop::report(AgentEvent::Kind kind, std::optional<int> attempt) {
    if (setup_.onEvent)
        setup_.onEvent(AgentEvent{kind, attempt});
}

QCoro::Task<AgentStop> AgentLoop::run(std::vector<Message> &messages) {
    // The rounds work on the caller's list by reference, so it must stay alive until this task has
    // finished. Waiting for them here gives the stop event one place, whichever reason they
    // return.
    QCoro::Task<AgentStop> rounds = runRounds(messages);
    const AgentStop stop = co_await rounds;
    report(AgentEvent::Kind::agentStopped);
    co_return stop;
}

QCoro::Task<std::optional<StreamedResponse>> AgentLoop::streamRound(const std::vector<Message> &messages,
                                                                    std::optional<llm::CacheUsage> &cacheUsage) {
    ReplyDraft &draft = *setup_.draft;
    // The scope collects what this round's requests report: cache usage outside, sources inside.
    llm::ScopePtr scope =
        llm::RequestScope::withUsage(nullptr, [&cacheUsage](const llm::CacheUsage &usage) { cacheUsage = usage; });
    scope = llm::RequestScope::withSources(
        scope, [&draft](const std::vector<WebSource> &sources) { draft.addSources(sources); });
    // Called for each attempt, so it reads `messages` by reference and takes the hint callback
    // from that attempt's scope.
    StartRequest start = [this, &messages, scope](llm::ScopePtr attemptScope) {
        // The attempt's scope adds the retry hint to this round's scope.
        const llm::HintCallback &hint = llm::RequestScope::hintCallback(attemptScope);
        return setup_.startRequest(messages, llm::RequestScope::withHints(scope, hint));
    };
    StreamSettings settings;
    settings.isActive = setup_.isActive;
    settings.onRetry = [this](std::optional<int> attempt) { report(AgentEvent::Kind::requestRetrying, attempt); };
    settings.retryDelay = setup_.retryDelay;
    settings.whenCancelled = setup_.whenCancelled;
    QCoro::Task<std::optional<StreamedResponse>> streaming = streamWithRetries(draft, start, settings);
    // Waiting here keeps the callbacks' targets valid: the start function, the settings and the
    // references they hold must last until streaming ends.
    co_return co_await streaming;
}

void AgentLoop::takeUsage(const StreamedResponse &streamed, const std::optional<llm::CacheUsage> &cacheUsage) {
    ReplyDraft &draft = *setup_.draft;
    const std::optional<TokenUsage> usage = llm::chatTokenUsage(streamed.response.usage, setup_.provider, cacheUsage);
    // A report of zero tokens is skipped, as it would overwrite the known context size with 0.
    if (!usage || usage->input + usage->output == 0 || !draft.isActive())
        return;
    draft.setUsage(draft.usage().value_or(TokenUsage{}) + *usage);
    // The total above grows with each round, but the context size is replaced: a request sends the
    // whole conversation again, so the latest input count already covers the earlier rounds.
    draft.setContextTokens(usage->input);
    draft.show();
}

QCoro::Task<AgentStop> AgentLoop::runRounds(std::vector<Message> &messages) {
    ReplyDraft &draft = *setup_.draft;
    std::vector<ToolMessage> toolMessages;
    bool resuming = false;
    for (int round = 1, continuations = 0;; ++round) {
        draft.startRound(round == 1, resuming);
        report(AgentEvent::Kind::roundStarted);
        std::optional<llm::CacheUsage> cacheUsage;
        QCoro::Task<std::optional<StreamedResponse>> streaming = streamRound(messages, cacheUsage);
        const std::optional<StreamedResponse> streamed = co_await streaming;
        // The reply may have been cancelled while this coroutine was suspended, so its state is
        // checked again even when a response arrived.
        if (!streamed || !setup_.isActive())
            co_return AgentStop::cancelled;

        report(AgentEvent::Kind::requestRetrying);
        // When nothing was streamed, the draft has no text of this round yet and gets the
        // response's text in one piece.
        if (!streamed->streamed)
            draft.addText(streamed->message ? streamed->response.text() : QString());
        draft.endRound(streamed->message);
        takeUsage(*streamed, cacheUsage);

        std::vector<Part> calls;
        std::vector<Part> otherParts;
        // Without a message both lists stay empty and the round ends as an answer. Calls therefore
        // exist only when there is a message, which the tool round below relies on when it
        // dereferences it.
        if (streamed->message)
            for (const Part &part : streamed->message->content)
                (part.kind == Part::Kind::toolRequest ? calls : otherParts).push_back(part);
        report(AgentEvent::Kind::modelResponded);

        if (streamed->response.finishReason == genkit::FinishReason::length) {
            if (continuations < kMostContinuations) {
                // After cut text the next round carries on the same passage; after a cut call the
                // model makes the call anew.
                resuming = calls.empty();
                // The cut calls are left out of the history because they are not run and would
                // have no result to go with them. Text written before them is kept.
                if (!otherParts.empty())
                    messages.push_back(Message{Role::model, otherParts});
                messages.push_back(
                    Message{Role::user, {Part::makeText(calls.empty() ? kCutTextPrompt : kCutCallsPrompt)}});
                ++continuations;
                continue;
            }
            // Once the three continuations are used up, cut calls end the run, since they may be
            // incomplete. Cut text without calls falls through and is taken as the answer.
            if (!calls.empty())
                co_return AgentStop::outputLimit;
        }

        if (!setup_.hasTools || calls.empty()) {
            if (setup_.beforeAnswer) {
                QCoro::Task<> hooks = setup_.beforeAnswer();
                co_await hooks;
            }
            // The hooks may have taken a while, so a cancellation during them still turns the
            // answer into a cancelled stop.
            co_return setup_.isActive() ? AgentStop::answered : AgentStop::cancelled;
        }

        std::vector<ToolCall> roundCalls = draft.addCalls(calls);
        report(AgentEvent::Kind::toolRoundStarted);
        QCoro::Task<bool> running = setup_.runner->runRound(
            roundCalls, [&draft](const std::vector<ToolCall> &updated) { draft.updateCalls(updated); });
        // Returns before anything is added to `messages`, so a cancelled tool round leaves no
        // calls there without results.
        if (!co_await running)
            co_return AgentStop::cancelled;
        // Must come before the tool message is built, or the model would not see the notes.
        noteRepeatedCalls(roundCalls);
        report(AgentEvent::Kind::toolRoundFinished);

        messages.push_back(*streamed->message);
        // Taken between the two additions, so it is the position of the tool message. It stays
        // valid because the list only grows at its end; clearOldOutputs() uses it to replace that
        // message in place.
        const size_t index = messages.size();
        messages.push_back(toolMessageOf(roundCalls));
        if (!roundCalls.empty() && roundCalls.front().round)
            toolMessages.push_back({index, *roundCalls.front().round});
        clearOldOutputs(messages, toolMessages, roundCalls);

        if (const std::optional<AgentStop> stop = stopAfterToolRound(roundCalls, round))
            co_return *stop;
        resuming = false;
    }
}

std::optional<AgentStop> AgentLoop::stopAfterToolRound(const std::vector<ToolCall> &roundCalls, int round) {
    const AwaitingUserTests &tests = setup_.awaitingUser;
    // Waiting for the user comes first, so a round that both asks a question and reaches a limit
    // is reported as waiting.
    if (any(roundCalls, tests.isProposedPlan) || any(roundCalls, tests.isAskedQuestion) ||
        any(roundCalls, tests.isAwaitingUiAction))
        return AgentStop::awaitingUser;
    if (setup_.isInterrupted && setup_.isInterrupted())
        return AgentStop::interrupted;
    // `round` also counts the rounds that were cut off and continued, so those use up turns too.
    if (round >= setup_.maxToolTurns)
        return AgentStop::toolTurnLimit;
    if (setup_.overSpendLimit && setup_.overSpendLimit())
        return AgentStop::spendLimit;
    return std::nullopt;
}

void AgentLoop::noteRepeatedCalls(std::vector<ToolCall> &roundCalls) {
    std::vector<std::optional<QString>> keys;
    // The keys are taken before a note is added, so the note itself does not make a result look
    // different.
    for (const ToolCall &call : roundCalls)
        keys.push_back(repeatKey(call));
    bool newChange = false;
    for (const ToolCall &call : roundCalls) {
        if (!call.output || !call.hasName() || !isFileChange(call.name()) || !succeeded(*call.output))
            continue;
        // The insertion stands before "||" on purpose: the other way round, a second change in the
        // same round would be skipped and later pass as new.
        newChange = changeKeys_.insert(jsonText(Json::array({Json(call.name()), call.input()}))).second || newChange;
    }
    // After a new change, the same read or command may give another result, so earlier repeats no
    // longer count. Making an identical change again does not reset anything.
    if (newChange)
        repeatCounts_.clear();
    bool noted = false;
    for (size_t i = 0; i < roundCalls.size(); ++i) {
        if (!keys[i])
            continue;
        // A file read with the same result in three rounds, with no new change between them,
        // reaches 3 here and gets the note. Identical calls within one round count separately.
        const int count = ++repeatCounts_[*keys[i]];
        if (count < kRepeatsBeforeNote)
            continue;
        ToolCall &call = roundCalls[i];
        const QString note = repeatNote(count);
        if (call.output->is_object()) {
            (*call.output)["repeatedCall"] = note;
        } else if (call.output->is_string()) {
            call.output = Json(call.output->get<QString>() + QStringLiteral("\n\n") + note);
        } else {
            // Other kinds of output, such as an array, have no place for a note; the call is still
            // counted.
            continue;
        }
        noted = true;
    }
    if (noted)
        setup_.draft->updateCalls(roundCalls);
}

void AgentLoop::clearOldOutputs(std::vector<Message> &messages, const std::vector<ToolMessage> &toolMessages,
                                const std::vector<ToolCall> &roundCalls) {
    ReplyDraft &draft = *setup_.draft;
    // Clearing needs both a threshold and a known context size, so it waits until a round has
    // reported its usage.
    if (!setup_.clearOutputsAt || !draft.contextTokens())
        return;
    // Starts from the last request's input and adds the results that request did not contain yet:
    // 90000 tokens plus 15000 of new output reach a threshold of 100000.
    qint64 estimate = *draft.contextTokens();
    for (const ToolCall &call : roundCalls)
        estimate += toolOutputTokens(call);
    if (estimate < *setup_.clearOutputsAt)
        return;

    // Only rounds with a tool message from this run are offered, because only those messages can
    // be rebuilt below.
    std::set<qint64> rounds;
    for (const ToolMessage &entry : toolMessages)
        rounds.insert(entry.round);
    ChatMessage candidates(ChatRole::model, QString());
    std::vector<size_t> draftIndexes;
    const std::vector<ToolCall> &calls = draft.toolCalls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].round && rounds.contains(*calls[i].round)) {
            candidates.toolCalls.push_back(calls[i]);
            draftIndexes.push_back(i);
        }
    }
    const std::vector<CallPosition> picks = toolOutputsToClear({candidates});
    if (picks.empty())
        return;
    std::vector<size_t> cleared;
    std::set<qint64> clearedRounds;
    for (const CallPosition &pick : picks) {
        // A pick counts within the candidates, which may skip calls of the draft, so it is mapped
        // back to the draft's own index.
        cleared.push_back(draftIndexes[pick.call]);
        clearedRounds.insert(*candidates.toolCalls[pick.call].round);
    }
    draft.markOutputsCleared(cleared);
    for (const ToolMessage &entry : toolMessages) {
        if (!clearedRounds.contains(entry.round))
            continue;
        // The message is rebuilt from the draft after the marking and with all calls of its round,
        // including those not cleared; otherwise the calls left out would lose their results.
        std::vector<ToolCall> ofRound;
        for (const ToolCall &call : draft.toolCalls())
            if (call.round == entry.round)
                ofRound.push_back(call);
        messages[entry.index] = toolMessageOf(ofRound);
    }
    report(AgentEvent::Kind::toolOutputsCleared);
}

}  // namespace pelto::runtime
