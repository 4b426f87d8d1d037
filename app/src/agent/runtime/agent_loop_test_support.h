#pragma once
// What the agent runtime's tests share: a model that answers from a loopback server in the Chat
// Completions streaming format (the real plug-in and HTTP chain, not a stand-in of the loop), the
// server's answers built from a few words, and a small tool runner over real tools. Included by tests
// only.

#include <memory>
#include <qcoro/qcorotimer.h>

#include "agent/llm/chat_completions/chat_completions_model.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/genkit/tool_registry.h"
#include "agent/runtime/agent_tool.h"
#include "agent/runtime/tool_round_runner.h"
#include "testing/loopback_http_server.h"

namespace pelto::runtime::test_support {

using testing_support::ScriptedResponse;

struct ScriptedCall {
    QString id;
    QString name;
    Json input;
};

// One streamed answer: reasoning first, the text in pieces of `pieceSize`, the calls, then the
// finish reason ("stop", "tool_calls", "length") and the usage.
struct ScriptedAnswer {
    QString reasoning;
    QString text;
    std::vector<ScriptedCall> calls;
    QString finish = QStringLiteral("stop");
    qint64 promptTokens = 100;
    qint64 completionTokens = 10;
    qsizetype pieceSize = 1000000;
    int delayMs = 0;
};

inline QByteArray dataEvent(const Json &json) { return "data: " + toJsonBytes(json) + "\n\n"; }

inline Json delta(const Json &delta) { return Json{{"choices", Json::array({Json{{"index", 0}, {"delta", delta}}})}}; }

inline ScriptedResponse answerOf(const ScriptedAnswer &answer) {
    QList<QByteArray> events;
    if (!answer.reasoning.isEmpty())
        events.append(dataEvent(delta(Json{{"reasoning_content", answer.reasoning}})));
    for (qsizetype from = 0; from < answer.text.size(); from += answer.pieceSize)
        events.append(dataEvent(delta(Json{{"content", answer.text.mid(from, answer.pieceSize)}})));
    for (size_t i = 0; i < answer.calls.size(); ++i) {
        const ScriptedCall &call = answer.calls[i];
        const Json entry = {{"index", i},
                            {"id", call.id},
                            {"type", "function"},
                            {"function", {{"name", call.name}, {"arguments", toJsonBytes(call.input).toStdString()}}}};
        events.append(dataEvent(delta(Json{{"tool_calls", Json::array({entry})}})));
    }
    events.append(dataEvent(Json{
        {"choices", Json::array({Json{{"index", 0}, {"delta", Json::object()}, {"finish_reason", answer.finish}}})}}));
    events.append(dataEvent(Json{{"choices", Json::array()},
                                 {"usage",
                                  {{"prompt_tokens", answer.promptTokens},
                                   {"completion_tokens", answer.completionTokens},
                                   {"total_tokens", answer.promptTokens + answer.completionTokens}}}}));
    events.append("data: [DONE]\n\n");
    return ScriptedResponse::sse(events, answer.delayMs);
}

// The request bodies the server received, parsed.
inline std::vector<Json> sentBodies(const testing_support::LoopbackHttpServer &server) {
    std::vector<Json> bodies;
    for (const auto &request : server.requests())
        bodies.push_back(Json::parse(request.body.toStdString()));
    return bodies;
}

inline std::shared_ptr<genkit::Model> scriptedModel(const testing_support::LoopbackHttpServer &server) {
    static std::shared_ptr<llm::HttpClient> chain = llm::chatHttpClient([] { return false; });
    auto plugin = std::make_shared<llm::ChatCompletionsPlugin>(
        llm::ChatCompletionsSettings{QString(), server.baseUrl() + "/v1", chain, {}, llm::ReasoningForm::flatEffort});
    return plugin->resolveModel(QStringLiteral("scripted"));
}

// Runs a round's calls side by side with real tools looked up by name; a call whose tool is
// missing gets the tools' own unknown-tool answer. Gives up the round as soon as the reply is no
// longer active; calls still running then finish into nothing.
class RegistryRunner : public ToolRoundRunner {
public:
    RegistryRunner(std::shared_ptr<genkit::ToolRegistry> tools, std::function<bool()> isActive,
                   std::shared_ptr<llm::CancelToken> cancel)
        : tools_(std::move(tools)), isActive_(std::move(isActive)), cancel_(std::move(cancel)) {}

    QCoro::Task<bool> runRound(std::vector<ToolCall> &calls,
                               std::function<void(const std::vector<ToolCall> &)> update) override {
        auto round = std::make_shared<Round>();
        round->pending = int(calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            std::shared_ptr<const genkit::Tool> tool = tools_->find(calls[i].name());
            QCoro::Task<> one = runOne(tool, calls, i, update, round, cancel_);
        }
        while (round->pending > 0 && isActive_()) {
            QCoro::Task<> tick = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await tick;
        }
        round->abandoned = round->pending > 0 || !isActive_();
        co_return !round->abandoned;
    }

private:
    struct Round {
        int pending = 0;
        bool abandoned = false;
    };

    // Static, holding only what it owns: it may outlive the runner and the round's list.
    static QCoro::Task<> runOne(std::shared_ptr<const genkit::Tool> tool, std::vector<ToolCall> &calls, size_t i,
                                std::function<void(const std::vector<ToolCall> &)> update, std::shared_ptr<Round> round,
                                std::shared_ptr<llm::CancelToken> cancel) {
        const ToolCall call = calls[i];
        genkit::Tool missing{{call.name() + QStringLiteral("?"), {}, {}}, {}};
        QCoro::Task<Json> running = runTool(tool ? *tool : missing, call, {}, cancel);
        Json output = co_await running;
        if (round->abandoned || cancel->isCancelled())
            co_return;
        calls[i].output = std::move(output);
        --round->pending;
        update(calls);
    }

    std::shared_ptr<genkit::ToolRegistry> tools_;
    std::function<bool()> isActive_;
    std::shared_ptr<llm::CancelToken> cancel_;
};

}  // namespace pelto::runtime::test_support
