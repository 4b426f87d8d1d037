/*
 * Builds the JSON body of a Messages call from a provider-neutral request. The messages are walked
 * once: text of system messages is gathered for the top-level system field, and other messages
 * become lists of content blocks under the role "assistant" or "user". Parts that no block can be
 * made from are dropped on the way, and so is a message left without blocks. The options read from
 * the request's config are added last, each only when set, except max_tokens, which has a default.
 */
#include "agent/llm/anthropic/anthropic_request.h"

#include "agent/llm/anthropic/anthropic_options.h"

namespace pelto::llm {

namespace {

using genkit::Message;
using genkit::Part;
using genkit::Role;

struct DataUrl {
    QString mediaType;
    QString data;  // base64
};

// Splits "data:image/png;base64,AAAA" at its first comma, index 21: the head is the 16 characters
// "image/png;base64", the media type is what stands before its first ";", and the data is "AAAA".
// Other parameters in the head are cut off with it. URLs that aren't base64 data give nothing.
std::optional<DataUrl> base64DataUrl(const QString &url) {
    if (!url.startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString head = url.mid(5, comma - 5);
    if (!head.endsWith(QLatin1String(";base64")))
        return std::nullopt;
    return DataUrl{head.left(head.indexOf(QLatin1Char(';'))), url.mid(comma + 1)};
}

// An explicit content type wins over the one in a data URL. A type that is neither an image nor
// PDF gives no block, and neither does a plain link without a content type, since the type isn't
// guessed from the link.
std::optional<Json> mediaBlock(const Part &part) {
    const auto data = base64DataUrl(part.url);
    const QString type = !part.contentType.isEmpty() ? part.contentType : data ? data->mediaType : QString();
    const char *kind = type.startsWith(QLatin1String("image/"))   ? "image"
                       : type == QLatin1String("application/pdf") ? "document"
                                                                  : nullptr;
    if (!kind)
        return std::nullopt;
    Json source = data ? Json{{"type", "base64"}, {"media_type", type}, {"data", data->data}}
                       : Json{{"type", "url"}, {"url", part.url}};
    return Json{{"type", kind}, {"source", source}};
}

Json textBlock(const QString &text) { return Json{{"type", "text"}, {"text", text}}; }

// A string goes out as it is, without JSON quotes; any other value goes out as its JSON text.
QString outputText(const Json &output) {
    return output.is_string() ? output.get<QString>() : QString::fromUtf8(toJsonBytes(output));
}

// The output comes first, as text, then the part's own text and media in their order. The API
// pairs a result with its call by id, so ref must be the id of the tool_use block it answers.
Json toolResultBlock(const Part &part) {
    Json content = Json::array();
    const QString text = outputText(part.output);
    if (!text.isEmpty())
        content.push_back(textBlock(text));
    for (const Part &inner : part.content) {
        if (inner.kind == Part::Kind::media) {
            if (auto block = mediaBlock(inner))
                content.push_back(*block);
        } else if (inner.kind == Part::Kind::text && !inner.text.isEmpty()) {
            content.push_back(textBlock(inner.text));
        }
    }
    return Json{{"type", "tool_result"}, {"tool_use_id", part.ref}, {"content", content}};
}

// Redacted data wins if both keys are present. The signature covers the reasoning text, so the
// text must go back exactly as it was received.
std::optional<Json> thinkingBlock(const Part &part) {
    if (!part.metadata || !part.metadata->is_object())
        return std::nullopt;
    const Json &metadata = *part.metadata;
    if (auto it = metadata.find(kRedactedThinkingKey); it != metadata.end() && it->is_string())
        return Json{{"type", "redacted_thinking"}, {"data", *it}};
    if (auto it = metadata.find(kSignatureKey); it != metadata.end() && it->is_string())
        return Json{{"type", "thinking"}, {"thinking", part.reasoning}, {"signature", *it}};
    return std::nullopt;
}

Json blocksOf(const Message &message) {
    Json blocks = Json::array();
    for (const Part &part : message.content) {
        switch (part.kind) {
        case Part::Kind::text:
            // The API refuses empty text blocks.
            if (!part.text.isEmpty())
                blocks.push_back(textBlock(part.text));
            break;
        case Part::Kind::media:
            if (auto block = mediaBlock(part))
                blocks.push_back(*block);
            break;
        case Part::Kind::toolRequest:
            // The API takes tool_use only in assistant turns and needs an object as input, so a
            // call without one is sent with {}.
            if (message.role == Role::model)
                blocks.push_back(Json{{"type", "tool_use"},
                                      {"id", part.ref},
                                      {"name", part.name},
                                      {"input", part.input.is_object() ? part.input : Json::object()}});
            break;
        case Part::Kind::toolResponse:
            blocks.push_back(toolResultBlock(part));
            break;
        case Part::Kind::reasoning:
            if (message.role == Role::model)
                if (auto block = thinkingBlock(part))
                    blocks.push_back(*block);
            break;
        }
    }
    return blocks;
}

// "required" is called "any" on the wire. A choice this doesn't know is treated as "auto".
Json toolChoiceOf(const QString &choice) {
    if (choice == QLatin1String("required"))
        return Json{{"type", "any"}};
    if (choice == QLatin1String("none"))
        return Json{{"type", "none"}};
    return Json{{"type", "auto"}};
}

}  // namespace

Json messagesRequestBody(const QString &modelId, const genkit::GenerateRequest &request) {
    const AnthropicOptions options = AnthropicOptions::fromJson(request.config);
    QStringList system;
    Json messages = Json::array();
    for (const Message &message : request.messages) {
        if (message.role == Role::system) {
            for (const Part &part : message.content)
                if (part.kind == Part::Kind::text && !part.text.isEmpty())
                    system.append(part.text);
            continue;
        }
        Json blocks = blocksOf(message);
        // Skipped before roles are compared, so the neighbours of an empty message can still
        // merge: user, empty model, user gives one user turn with the blocks of both.
        if (blocks.empty())
            continue;
        const char *role = message.role == Role::model ? "assistant" : "user";
        // Tool results travel as user turns; turns of one role in a row become one.
        if (!messages.empty() && messages.back()["role"] == role) {
            for (Json &block : blocks)
                messages.back()["content"].push_back(std::move(block));
            continue;
        }
        messages.push_back(Json{{"role", role}, {"content", std::move(blocks)}});
    }

    Json body = Json::object();
    body["model"] = modelId;
    // The API requires max_tokens, so it is the one option written even when unset.
    body["max_tokens"] = options.maxOutputTokens.value_or(kAnthropicDefaultMaxTokens);
    if (!system.isEmpty())
        body["system"] = system.join(QStringLiteral("\n\n"));
    body["messages"] = std::move(messages);
    if (!request.tools.empty()) {
        Json tools = Json::array();
        for (const auto &tool : request.tools) {
            // input_schema is required for a tool; without a usable one, the tool is declared as
            // taking an object of any shape.
            Json schema = tool.inputSchema.is_object() ? tool.inputSchema : Json{{"type", "object"}};
            Json entry = {{"name", tool.name}};
            if (!tool.description.isEmpty())
                entry["description"] = tool.description;
            entry["input_schema"] = std::move(schema);
            tools.push_back(std::move(entry));
        }
        body["tools"] = std::move(tools);
        // A choice only makes sense next to tools, so it is dropped when the request has none.
        if (request.toolChoice)
            body["tool_choice"] = toolChoiceOf(*request.toolChoice);
    }
    if (options.thinking)
        body["thinking"] = *options.thinking;
    if (options.effort)
        body["output_config"] = Json{{"effort", *options.effort}};
    if (options.temperature)
        body["temperature"] = *options.temperature;
    if (!options.stopSequences.isEmpty())
        body["stop_sequences"] = options.stopSequences;
    body["stream"] = true;
    return body;
}

}  // namespace pelto::llm
