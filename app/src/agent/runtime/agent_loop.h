#pragma once
// One reply of the app's own agent. The loop runs rounds: each round is one model request streamed
// into the reply's draft (with retries on passing failures); when the model asks for tools, the
// calls run as one tool round, their results go back as a tool message, and the next round starts.
// It ends when the model answers without tools, when the reply is cancelled, or at a limit, and
// returns only how it ended: the draft holds the reply and the messages the exchange as sent.
//
// A loop is made for one reply and runs once, as one task on the UI thread.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <vector>

#include "agent/llm/genkit/model.h"
#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/agent_stop.h"
#include "agent/runtime/reply_draft.h"
#include "agent/runtime/stream_with_retries.h"
#include "agent/runtime/tool_round_runner.h"
#include "shared/models/ai_provider.h"

namespace pelto::runtime {

// Sends one request for these messages within the scope; model, options, system prompt, tools and
// cancellation are bound in by whoever prepares the reply.
using StartAgentRequest = std::function<genkit::GenerateStream(std::vector<genkit::Message>, llm::ScopePtr)>;

// The request function for a ready model: `base` gives the tools, options, tool choice and
// cancellation, and its messages (the system prompt) go before the round's messages.
StartAgentRequest startRequestWith(std::shared_ptr<genkit::Model> model, genkit::GenerateRequest base);

// Tests of a finished call that end the reply to wait for the user.
struct AwaitingUserTests {
    std::function<bool(const ToolCall &)> isProposedPlan;
    std::function<bool(const ToolCall &)> isAskedQuestion;
    std::function<bool(const ToolCall &)> isAwaitingUiAction;
};

struct AgentLoopSetup {
    std::shared_ptr<ReplyDraft> draft;
    std::shared_ptr<ToolRoundRunner> runner;
    StartAgentRequest startRequest;
    AiProvider provider = AiProvider::anthropic;  // how its token usage is read
    std::function<bool()> isActive;
    std::shared_ptr<llm::CancelToken> whenCancelled;
    std::function<std::chrono::milliseconds(int attempt)> retryDelay;
    bool hasTools = true;
    int maxToolTurns = 50;
    // The chat wants the reply to end after this tool round (a queued message, a waiting report).
    std::function<bool()> isInterrupted;
    std::function<bool()> overSpendLimit;         // empty: no spend limit applies
    std::function<QCoro::Task<>()> beforeAnswer;  // the chat's Stop hooks; empty when there are none
    std::function<void(const AgentEvent &)> onEvent;
    std::optional<qint64> clearOutputsAt;  // none: old outputs are never cleared
    AwaitingUserTests awaitingUser;
};

class AgentLoop {
public:
    explicit AgentLoop(AgentLoopSetup setup);

    // Runs the reply. `messages` are the request messages prepared for it; the loop appends to them
    // and replaces tool messages in them, so afterwards they hold the whole exchange as sent. They
    // must outlive the task. A model failure that is not retried leaves as an exception, without
    // an AgentStopped event.
    QCoro::Task<AgentStop> run(std::vector<genkit::Message> &messages);

private:
    struct ToolMessage {
        size_t index;
        qint64 round;
    };

    QCoro::Task<AgentStop> runRounds(std::vector<genkit::Message> &messages);
    QCoro::Task<std::optional<StreamedResponse>> streamRound(const std::vector<genkit::Message> &messages,
                                                             std::optional<llm::CacheUsage> &cacheUsage);
    void takeUsage(const StreamedResponse &streamed, const std::optional<llm::CacheUsage> &cacheUsage);
    std::optional<AgentStop> stopAfterToolRound(const std::vector<ToolCall> &roundCalls, int round);
    void noteRepeatedCalls(std::vector<ToolCall> &roundCalls);
    void clearOldOutputs(std::vector<genkit::Message> &messages, const std::vector<ToolMessage> &toolMessages,
                         const std::vector<ToolCall> &roundCalls);
    void report(AgentEvent::Kind kind, std::optional<int> attempt = std::nullopt);

    AgentLoopSetup setup_;
    std::map<QString, int> repeatCounts_;
    std::set<QString> changeKeys_;
};

}  // namespace pelto::runtime
