#pragma once
// What the Anthropic Messages and the OpenAI Responses servers stream, as scripted answers for the
// loopback server: a reply asking for one tool (its input in pieces, as the servers send it) and a
// reply that answers in text. Included by tests, which link the app's JSON helpers.

#include <QString>

#include "shared/core/json.h"
#include "testing/loopback_http_server.h"

namespace testing_support {

inline QByteArray eventOf(const Json &data) {
    return "event: " + QByteArray::fromStdString(data["type"].get<std::string>()) +
           "\ndata: " + pelto::toJsonBytes(data) + "\n\n";
}

// Anthropic Messages. Every reply reports 900 input tokens and 40 output tokens.
inline QByteArray anthropicStart() {
    return eventOf({{"type", "message_start"},
                    {"message",
                     {{"id", "msg_1"},
                      {"type", "message"},
                      {"role", "assistant"},
                      {"model", "claude-test"},
                      {"content", Json::array()},
                      {"stop_reason", nullptr},
                      {"usage", {{"input_tokens", 900}, {"output_tokens", 1}}}}}});
}

inline QByteArray anthropicEnd(const char *stopReason) {
    return eventOf({{"type", "message_delta"},
                    {"delta", {{"stop_reason", stopReason}, {"stop_sequence", nullptr}}},
                    {"usage", {{"output_tokens", 40}}}}) +
           eventOf({{"type", "message_stop"}});
}

inline QByteArray anthropicTextStart() {
    return eventOf(
        {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
}

inline QByteArray anthropicTextDelta(const QString &text) {
    return eventOf(
        {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}});
}

// A reply asking for one tool, `toolu_<round>`, its input streamed in two pieces.
inline ScriptedResponse anthropicToolUse(int round, const char *name, const Json &input) {
    const QByteArray bytes = pelto::toJsonBytes(input);
    const qsizetype half = bytes.size() / 2;
    const auto delta = [](const QByteArray &piece) {
        return eventOf({{"type", "content_block_delta"},
                        {"index", 0},
                        {"delta", {{"type", "input_json_delta"}, {"partial_json", QString::fromUtf8(piece)}}}});
    };
    return ScriptedResponse::sse({
        anthropicStart(),
        eventOf({{"type", "content_block_start"},
                 {"index", 0},
                 {"content_block",
                  {{"type", "tool_use"},
                   {"id", QStringLiteral("toolu_%1").arg(round)},
                   {"name", name},
                   {"input", Json::object()}}}}),
        delta(bytes.left(half)),
        delta(bytes.mid(half)),
        eventOf({{"type", "content_block_stop"}, {"index", 0}}),
        anthropicEnd("tool_use"),
    });
}

inline ScriptedResponse anthropicAnswer(const QString &text) {
    return ScriptedResponse::sse({anthropicStart(), anthropicTextStart(), anthropicTextDelta(text),
                                  eventOf({{"type", "content_block_stop"}, {"index", 0}}), anthropicEnd("end_turn")});
}

// OpenAI Responses: created, the given events, the item done, and completed with the item as the
// whole output.
inline ScriptedResponse responsesStream(const QString &id, const Json &item, const QList<QByteArray> &deltas) {
    QList<QByteArray> events{
        eventOf({{"type", "response.created"},
                 {"sequence_number", 0},
                 {"response", {{"id", id}, {"status", "in_progress"}, {"output", Json::array()}}}})};
    events += deltas;
    events.append(eventOf({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", item}}));
    events.append(eventOf({{"type", "response.completed"},
                           {"response",
                            {{"id", id},
                             {"status", "completed"},
                             {"output", Json::array({item})},
                             {"usage", {{"input_tokens", 900}, {"output_tokens", 30}, {"total_tokens", 930}}}}}}));
    return ScriptedResponse::sse(events);
}

// A reply asking for one function call, `call_<round>`; the call comes whole when its item is done.
inline ScriptedResponse responsesToolCall(int round, const char *name, const Json &input) {
    const Json item{{"id", QStringLiteral("fc_%1").arg(round)},
                    {"type", "function_call"},
                    {"status", "completed"},
                    {"call_id", QStringLiteral("call_%1").arg(round)},
                    {"name", name},
                    {"arguments", QString::fromUtf8(pelto::toJsonBytes(input))}};
    return responsesStream(QStringLiteral("resp_%1").arg(round), item,
                           {eventOf({{"type", "response.function_call_arguments.delta"},
                                     {"item_id", item["id"]},
                                     {"output_index", 0},
                                     {"delta", item["arguments"]}})});
}

inline ScriptedResponse responsesAnswer(const QString &text) {
    const Json item{
        {"id", "msg_1"},
        {"type", "message"},
        {"role", "assistant"},
        {"status", "completed"},
        {"content", Json::array({Json{{"type", "output_text"}, {"text", text}, {"annotations", Json::array()}}})}};
    return responsesStream(QStringLiteral("resp_answer"), item,
                           {eventOf({{"type", "response.output_text.delta"},
                                     {"item_id", "msg_1"},
                                     {"output_index", 0},
                                     {"content_index", 0},
                                     {"delta", text}})});
}

}  // namespace testing_support
