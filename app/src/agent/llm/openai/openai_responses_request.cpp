/*
 * Flattens a conversation into the input array of a Responses request and adds the fixed and
 * optional fields around it. Messages append to one array in turn, so conversation order is kept.
 * A system or user message makes exactly one entry, while a model or tool message can make several
 * or none. Parts that a role has no use for are passed over without an error.
 */
#include "agent/llm/openai/openai_responses_request.h"

#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::Message;
using genkit::Part;
using genkit::Role;

// The declared content type wins; the type inside a data URL is read only when none is declared.
// Images keep their URL as it is, other data URLs are sent inline under a generic file name, and
// the rest go as a file_url.
Json mediaContent(const Part &media) {
    const QString type = !media.contentType.isEmpty() ? media.contentType : dataUrlType(media.url).value_or(QString());
    if (type.startsWith(QLatin1String("image/")))
        return Json{{"type", "input_image"}, {"image_url", media.url}, {"detail", "auto"}};
    if (media.url.startsWith(QLatin1String("data:")))
        return Json{{"type", "input_file"},
                    {"filename", type == QLatin1String("application/pdf") ? "file.pdf" : "file"},
                    {"file_data", media.url}};
    return Json{{"type", "input_file"}, {"file_url", media.url}};
}

// Without media the result is one string of JSON, so the text ok arrives with its quotes. With
// media it is a list: that same JSON text first, then the media in their order.
Json toolOutput(const Part &response) {
    const QString text = QString::fromUtf8(toJsonBytes(response.output));
    Json media = Json::array();
    for (const Part &inner : response.content)
        if (inner.kind == Part::Kind::media)
            media.push_back(mediaContent(inner));
    if (media.empty())
        return text;
    Json list = Json::array({Json{{"type", "input_text"}, {"text", text}}});
    for (Json &entry : media)
        list.push_back(std::move(entry));
    return list;
}

// The reasoning item a part carries back, without its `status`; none when it has no encrypted
// content (the server can't take a summary back without it).
std::optional<Json> reasoningItemOf(const Part &part) {
    if (!part.metadata)
        return std::nullopt;
    // Reasoning from another provider has metadata without this key, for instance just a
    // "signature", and is left out.
    const Json *item = objectAt(*part.metadata, kOpenAiReasoningItemKey);
    if (!item)
        return std::nullopt;
    auto encrypted = item->find("encrypted_content");
    if (encrypted == item->end() || encrypted->is_null())
        return std::nullopt;
    // The edit is made on a copy, so the message keeps its item unchanged and can be sent again on
    // later turns.
    Json copy = *item;
    copy.erase("status");
    return copy;
}

// Text is held back until a different item has to follow it. "Let " and "me" thus become one
// assistant entry, "Let me", while a tool call between two texts splits them and keeps its place.
void appendModelItems(const Message &message, Json &input) {
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            input.push_back(Json{{"role", "assistant"}, {"content", pending}});
        pending.clear();
    };
    for (const Part &part : message.content) {
        if (part.kind == Part::Kind::text) {
            pending += part.text;
        } else if (part.kind == Part::Kind::toolRequest) {
            flush();
            // The arguments travel as a string of JSON. A null input is sent as "{}", since
            // serialising it would give "null" where an object is expected.
            input.push_back(Json{{"type", "function_call"},
                                 {"call_id", part.ref},
                                 {"name", part.name},
                                 {"arguments", part.input.is_null() ? QStringLiteral("{}")
                                                                    : QString::fromUtf8(toJsonBytes(part.input))}});
        } else if (std::optional<Json> item = reasoningItemOf(part)) {
            // The flush waits until the item is known to be usable, so reasoning that is dropped
            // does not split the text around it.
            flush();
            input.push_back(std::move(*item));
        }
    }
    // Text after the last call or reasoning item is still pending here and would otherwise be
    // lost.
    flush();
}

void appendInputItems(const Message &message, Json &input) {
    switch (message.role) {
    case Role::system: {
        QString text;
        for (const Part &part : message.content)
            if (part.kind == Part::Kind::text)
                text += part.text;
        input.push_back(Json{{"role", "system"}, {"content", text}});
        break;
    }
    case Role::user: {
        Json content = Json::array();
        for (const Part &part : message.content) {
            if (part.kind == Part::Kind::text)
                content.push_back(Json{{"type", "input_text"}, {"text", part.text}});
            else if (part.kind == Part::Kind::media)
                content.push_back(mediaContent(part));
        }
        input.push_back(Json{{"role", "user"}, {"content", std::move(content)}});
        break;
    }
    // A tool message has no entry of its own: its responses become separate items, tied to their
    // calls by ref.
    case Role::tool:
        for (const Part &part : message.content)
            if (part.kind == Part::Kind::toolResponse)
                input.push_back(
                    Json{{"type", "function_call_output"}, {"call_id", part.ref}, {"output", toolOutput(part)}});
        break;
    case Role::model:
        appendModelItems(message, input);
        break;
    }
}

}  // namespace

Json OpenAiResponsesOptions::toJson() const {
    Json j = Json::object();
    if (reasoningEffort)
        j["reasoningEffort"] = *reasoningEffort;
    if (reasoningSummary)
        j["reasoningSummary"] = *reasoningSummary;
    if (promptCacheKey)
        j["promptCacheKey"] = *promptCacheKey;
    return j;
}

// The values are set by position and share one type, so a change in the order of the struct's
// fields would swap options here without a compile error.
OpenAiResponsesOptions OpenAiResponsesOptions::fromJson(const Json &json) {
    return OpenAiResponsesOptions{textAt(json, "reasoningEffort"), textAt(json, "reasoningSummary"),
                                  textAt(json, "promptCacheKey")};
}

Json responsesRequest(const QString &modelId, const genkit::GenerateRequest &request,
                      const OpenAiResponsesOptions &options) {
    Json input = Json::array();
    for (const Message &message : request.messages)
        appendInputItems(message, input);

    // The tests check the order of these keys, so a new field needs a deliberate place.
    Json body = Json::object();
    body["model"] = modelId;
    body["input"] = std::move(input);
    body["stream"] = true;
    body["store"] = false;
    // As nothing is stored on the server, the encrypted reasoning has to be asked for; without it
    // reasoningItemOf would have nothing to send back on the next turn.
    body["include"] = Json::array({"reasoning.encrypted_content"});
    if (options.promptCacheKey)
        body["prompt_cache_key"] = *options.promptCacheKey;
    if (options.reasoningEffort || options.reasoningSummary) {
        Json reasoning = Json::object();
        if (options.reasoningEffort)
            reasoning["effort"] = *options.reasoningEffort;
        if (options.reasoningSummary)
            reasoning["summary"] = *options.reasoningSummary;
        body["reasoning"] = std::move(reasoning);
    }
    if (!request.tools.empty()) {
        Json tools = Json::array();
        for (const auto &tool : request.tools)
            tools.push_back(Json{{"type", "function"},
                                 {"name", tool.name},
                                 {"description", tool.description},
                                 {"parameters", toolParameters(tool.inputSchema)},
                                 {"strict", false}});
        // The tool choice is written only along with tools; a choice in a request without tools is
        // dropped.
        body["tools"] = std::move(tools);
        if (request.toolChoice)
            body["tool_choice"] = *request.toolChoice;
    }
    return body;
}

}  // namespace pelto::llm
