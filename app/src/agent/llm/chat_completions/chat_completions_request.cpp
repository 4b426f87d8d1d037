/*
 * Builds the JSON body of a chat request from a provider-neutral generation request.
 * `chatCompletionsRequest` walks the messages in order, and `appendMessages` picks the form by
 * role and appends to one shared array, so a message can give no entry, one or several. Parts that
 * a role has no form for, such as reasoning in a model turn, are passed over. Optional keys are
 * added only when they are set.
 */
#include "agent/llm/chat_completions/chat_completions_request.h"

#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::Message;
using genkit::Part;
using genkit::Role;

// An explicit content type wins; otherwise the type is read from a data URL, so an untyped
// `data:image/png` URL counts as an image. An untyped web link gives an empty type and is treated
// as no image.
QString mediaType(const Part &part) {
    if (!part.contentType.isEmpty())
        return part.contentType;
    return dataUrlType(part.url).value_or(QString());
}

bool isImage(const Part &part) { return mediaType(part).startsWith(QLatin1String("image/")); }

Json imageEntry(const QString &url) { return Json{{"type", "image_url"}, {"image_url", {{"url", url}}}}; }

Json textEntry(const QString &text) { return Json{{"type", "text"}, {"text", text}}; }

// Empty parts are dropped before joining so that they leave no stray separator behind.
QString textOf(const Message &message, const QString &separator) {
    QStringList texts;
    for (const Part &part : message.content)
        if (part.kind == Part::Kind::text && !part.text.isEmpty())
            texts.append(part.text);
    return texts.join(separator);
}

Json userContent(const Message &message) {
    // Text alone is sent as one string, anything else as a list of entries. `all_of` is true for
    // no parts, so an empty message gets an empty string and not an empty list.
    const bool allText = std::all_of(message.content.begin(), message.content.end(),
                                     [](const Part &part) { return part.kind == Part::Kind::text; });
    if (allText)
        return textOf(message, QStringLiteral("\n\n"));
    Json entries = Json::array();
    for (const Part &part : message.content) {
        if (part.kind == Part::Kind::text) {
            entries.push_back(textEntry(part.text));
        } else if (part.kind == Part::Kind::media) {
            if (isImage(part)) {
                entries.push_back(imageEntry(part.url));
            } else {
                // The notice stands in for the attachment, so the model can tell that something
                // was left out.
                const QString type = part.contentType.isEmpty() ? QStringLiteral("file") : part.contentType;
                entries.push_back(textEntry(
                    QStringLiteral("[An attached %1 was left out: this API takes only text and images.]").arg(type)));
            }
        }
    }
    return entries;
}

void appendToolMessages(const Message &message, Json &messages) {
    // Collected over all results and sent after the last one, so that no user turn falls between
    // two tool messages.
    Json images = Json::array();
    for (const Part &part : message.content) {
        if (part.kind != Part::Kind::toolResponse)
            continue;
        // The output is written as JSON even when it is a string, so `text out` arrives with its
        // quotes around it.
        messages.push_back(Json{
            {"role", "tool"}, {"tool_call_id", part.ref}, {"content", QString::fromUtf8(toJsonBytes(part.output))}});
        // Media that is not an image is dropped here without the notice a user message gets.
        for (const Part &inner : part.content)
            if (inner.kind == Part::Kind::media && isImage(inner))
                images.push_back(imageEntry(inner.url));
    }
    // Tool messages take only text, so the images tool results returned follow as a user turn.
    if (!images.empty()) {
        Json content = Json::array({textEntry(QStringLiteral("The images the tool results above returned:"))});
        for (Json &image : images)
            content.push_back(std::move(image));
        messages.push_back(Json{{"role", "user"}, {"content", std::move(content)}});
    }
}

void appendModelMessage(const Message &message, Json &messages) {
    // Joined without a separator, since the parts may be pieces of one sentence: `Check` and
    // `ing.` give `Checking.`
    const QString text = textOf(message, QString());
    // The arguments go out as a string holding JSON, not as an object, and a null input becomes
    // `{}`.
    Json calls = Json::array();
    for (const Part &part : message.content)
        if (part.kind == Part::Kind::toolRequest)
            calls.push_back(Json{{"id", part.ref},
                                 {"type", "function"},
                                 {"function",
                                  {{"name", part.name},
                                   {"arguments", part.input.is_null() ? QStringLiteral("{}")
                                                                      : QString::fromUtf8(toJsonBytes(part.input))}}}});
    // A turn of reasoning alone leaves nothing to send, so it adds no entry.
    if (text.isEmpty() && calls.empty())
        return;
    // A turn with calls and no text has null as its content, not an empty string.
    Json entry = {{"role", "assistant"}, {"content", text.isEmpty() ? Json() : Json(text)}};
    if (!calls.empty())
        entry["tool_calls"] = std::move(calls);
    messages.push_back(std::move(entry));
}

void appendMessages(const Message &message, Json &messages) {
    switch (message.role) {
    case Role::system:
        messages.push_back(Json{{"role", "system"}, {"content", textOf(message, QString())}});
        break;
    case Role::user:
        messages.push_back(Json{{"role", "user"}, {"content", userContent(message)}});
        break;
    case Role::tool:
        appendToolMessages(message, messages);
        break;
    case Role::model:
        appendModelMessage(message, messages);
        break;
    }
}

}  // namespace

Json ChatCompletionsOptions::toJson() const {
    Json j = Json::object();
    if (reasoningEffort)
        j["reasoningEffort"] = *reasoningEffort;
    return j;
}

ChatCompletionsOptions ChatCompletionsOptions::fromJson(const Json &json) {
    ChatCompletionsOptions options;
    // The text is passed on as it stands; it is not checked against the listed levels.
    options.reasoningEffort = textAt(json, "reasoningEffort");
    return options;
}

Json chatCompletionsRequest(const QString &modelId, const genkit::GenerateRequest &request,
                            const ChatCompletionsOptions &options, ReasoningForm reasoningForm) {
    Json messages = Json::array();
    for (const Message &message : request.messages)
        appendMessages(message, messages);

    // The order of these assignments is the order of the keys in the body, and
    // `BodyKeysInOrderWithEachReasoningForm` compares it.
    Json body = Json::object();
    body["model"] = modelId;
    body["messages"] = std::move(messages);
    body["stream"] = true;
    // Asks for token counts in the stream, which `ChatCompletionStream` picks up from a chunk's
    // `usage`.
    body["stream_options"] = Json{{"include_usage", true}};
    if (options.reasoningEffort) {
        if (reasoningForm == ReasoningForm::effortObject)
            body["reasoning"] = Json{{"effort", *options.reasoningEffort}};
        else
            body["reasoning_effort"] = *options.reasoningEffort;
    }
    if (!request.tools.empty()) {
        Json tools = Json::array();
        for (const auto &tool : request.tools)
            tools.push_back(Json{{"type", "function"},
                                 {"function",
                                  {{"name", tool.name},
                                   {"description", tool.description},
                                   {"parameters", toolParameters(tool.inputSchema)}}}});
        body["tools"] = std::move(tools);
        // Sits inside the tools branch, so a choice set on a request without tools is left out.
        if (request.toolChoice)
            body["tool_choice"] = *request.toolChoice;
    }
    return body;
}

}  // namespace pelto::llm
