/*
 * Builds the JSON body of a generateContent call from a provider-neutral request. The stored
 * configuration is read through GeminiOptions, system text is collected apart from the
 * conversation, and other messages pass through partsOf, which turns their parts into wire
 * objects. Messages left with no parts are dropped, and neighbours with the same wire role are
 * joined into one turn. Tools and generation settings are added last, once the conversation is in
 * place.
 */
#include "agent/llm/gemini/gemini_request.h"

#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::Message;
using genkit::Part;
using genkit::Role;

// Writes the signature on the part object itself, beside "text" or "functionCall" and not inside
// them, which is where signatureOf in the stream assembler reads it.
void addSignature(const Part &part, Json &wire) {
    if (part.metadata)
        if (auto signature = textAt(*part.metadata, kThoughtSignatureKey))
            wire[kThoughtSignatureKey] = *signature;
}

// Gives no value for a data URL without a comma or without a ";base64" marker, and callers then
// leave the media out. A URL of another scheme is passed on by reference as fileUri.
std::optional<Json> mediaPart(const Part &part) {
    const QString type = !part.contentType.isEmpty() ? part.contentType : dataUrlType(part.url).value_or(QString());
    if (part.url.startsWith(QLatin1String("data:"))) {
        const qsizetype comma = part.url.indexOf(QLatin1Char(','));
        // In "data:image/png;base64,AA" the comma is at index 21; the 21 characters before it end
        // in ";base64", so "AA" becomes the data.
        if (comma < 0 || !part.url.left(comma).endsWith(QLatin1String(";base64")))
            return std::nullopt;
        return Json{{"inlineData", {{"mimeType", type}, {"data", part.url.mid(comma + 1)}}}};
    }
    Json file = {{"fileUri", part.url}};
    if (!type.isEmpty())
        file["mimeType"] = type;
    return Json{{"fileData", std::move(file)}};
}

// Keeps the order of the message's parts. The result can be an empty array, which the caller must
// check for.
Json partsOf(const Message &message) {
    Json parts = Json::array();
    for (const Part &part : message.content) {
        switch (part.kind) {
        case Part::Kind::text:
            if (!part.text.isEmpty()) {
                Json wire = {{"text", part.text}};
                addSignature(part, wire);
                parts.push_back(std::move(wire));
            }
            break;
        case Part::Kind::media:
            if (auto wire = mediaPart(part))
                parts.push_back(std::move(*wire));
            break;
        case Part::Kind::toolRequest: {
            // Arguments that are not a JSON object are replaced by an empty one, so "args" is an
            // object in every call sent.
            Json wire = {{"functionCall",
                          {{"name", part.name}, {"args", part.input.is_object() ? part.input : Json::object()}}}};
            if (!part.ref.isEmpty())
                wire["functionCall"]["id"] = part.ref;
            addSignature(part, wire);
            parts.push_back(std::move(wire));
            break;
        }
        case Part::Kind::toolResponse: {
            // The API wants an object as the response; other outputs are wrapped.
            Json response = part.output.is_object() ? part.output : Json{{"output", part.output}};
            Json wire = {{"functionResponse", {{"name", part.name}, {"response", std::move(response)}}}};
            if (!part.ref.isEmpty())
                wire["functionResponse"]["id"] = part.ref;
            parts.push_back(std::move(wire));
            // Media returned by a tool follows its functionResponse as separate parts of the same
            // turn; inner parts of other kinds are not sent.
            for (const Part &inner : part.content)
                if (inner.kind == Part::Kind::media)
                    if (auto media = mediaPart(inner))
                        parts.push_back(std::move(*media));
            break;
        }
        case Part::Kind::reasoning:
            // Thought summaries are not taken back; only a signature matters, and only on its part.
            if (message.role == Role::model && part.metadata && textAt(*part.metadata, kThoughtSignatureKey)) {
                // The "thought" flag keeps this text from being read as part of the answer;
                // addPart tells the two apart by the same flag.
                Json wire = {{"text", part.reasoning}, {"thought", true}};
                addSignature(part, wire);
                parts.push_back(std::move(wire));
            }
            break;
        }
    }
    return parts;
}

// Any choice other than "required" or "none", including an unknown word, falls back to AUTO.
QString modeOf(const QString &choice) {
    if (choice == QLatin1String("required"))
        return QStringLiteral("ANY");
    if (choice == QLatin1String("none"))
        return QStringLiteral("NONE");
    return QStringLiteral("AUTO");
}

}  // namespace

// Leaves unset options out, so fromJson reads them back as unset and a stored configuration
// survives the round trip.
Json GeminiOptions::toJson() const {
    Json j = Json::object();
    if (maxOutputTokens)
        j["maxOutputTokens"] = *maxOutputTokens;
    if (temperature)
        j["temperature"] = *temperature;
    if (!stopSequences.isEmpty())
        j["stopSequences"] = stopSequences;
    if (thinkingBudget)
        j["thinkingBudget"] = *thinkingBudget;
    if (googleSearch)
        j["googleSearch"] = true;
    return j;
}

// Tolerates bad input field by field: a value of the wrong type leaves that option at its default
// without affecting the others.
GeminiOptions GeminiOptions::fromJson(const Json &json) {
    GeminiOptions o;
    if (!json.is_object())
        return o;
    // Numbers from a stored configuration are brought into range before they are narrowed.
    auto whole = [&](const char *key) -> std::optional<int> {
        const std::optional<qint64> n = countAt(json, key);
        if (!n)
            return std::nullopt;
        // The clamp must happen while the number is still 64 bits wide: 3000000000 becomes
        // 2147483647 and -7 becomes -1, where a bare cast could change the sign.
        return static_cast<int>(std::clamp<qint64>(*n, -1, std::numeric_limits<int>::max()));
    };
    o.maxOutputTokens = whole("maxOutputTokens");
    o.thinkingBudget = whole("thinkingBudget");
    if (auto it = json.find("temperature"); it != json.end() && it->is_number())
        o.temperature = it->get<double>();
    if (auto it = json.find("stopSequences"); it != json.end() && it->is_array())
        for (const Json &s : *it)
            if (s.is_string())
                o.stopSequences.append(s.get<QString>());
    if (auto it = json.find("googleSearch"); it != json.end() && it->is_boolean())
        o.googleSearch = it->get<bool>();
    return o;
}

Json geminiRequestBody(const genkit::GenerateRequest &request) {
    const GeminiOptions options = GeminiOptions::fromJson(request.config);
    Json system = Json::array();
    Json contents = Json::array();
    for (const Message &message : request.messages) {
        // System messages are gathered from anywhere in the conversation. Skipping them here also
        // lets the user turns on either side of one merge.
        if (message.role == Role::system) {
            for (const Part &part : message.content)
                if (part.kind == Part::Kind::text && !part.text.isEmpty())
                    system.push_back(Json{{"text", part.text}});
            continue;
        }
        Json parts = partsOf(message);
        // A model message holding only unsigned reasoning ends up here. It adds no turn, so the
        // turns around it may become neighbours and be joined.
        if (parts.empty())
            continue;
        const char *role = message.role == Role::model ? "model" : "user";
        // Tool results travel as user turns; turns of one role in a row become one.
        if (!contents.empty() && contents.back()["role"] == role) {
            for (Json &part : parts)
                contents.back()["parts"].push_back(std::move(part));
            continue;
        }
        contents.push_back(Json{{"role", role}, {"parts", std::move(parts)}});
    }

    Json body = Json::object();
    if (!system.empty())
        body["systemInstruction"] = Json{{"parts", std::move(system)}};
    body["contents"] = std::move(contents);
    if (!request.tools.empty()) {
        Json declarations = Json::array();
        for (const auto &tool : request.tools) {
            Json declaration = {{"name", tool.name}, {"description", tool.description}};
            if (tool.inputSchema.is_object())
                declaration["parameters"] = tool.inputSchema;
            declarations.push_back(std::move(declaration));
        }
        body["tools"] = Json::array({Json{{"functionDeclarations", std::move(declarations)}}});
        // Sits inside the tools block, so a tool choice without any functions is not sent.
        if (request.toolChoice)
            body["toolConfig"] = Json{{"functionCallingConfig", {{"mode", modeOf(*request.toolChoice)}}}};
    }
    if (options.googleSearch) {
        // Without functions the array does not exist yet; with them, search becomes a second entry
        // after the declarations.
        if (!body.contains("tools"))
            body["tools"] = Json::array();
        body["tools"].push_back(Json{{"google_search", Json::object()}});
    }
    Json generation = Json::object();
    if (options.maxOutputTokens)
        generation["maxOutputTokens"] = *options.maxOutputTokens;
    if (options.temperature)
        generation["temperature"] = *options.temperature;
    if (!options.stopSequences.isEmpty())
        generation["stopSequences"] = options.stopSequences;
    // Thoughts are requested even when no budget is set, so generationConfig is never empty.
    Json thinking = {{"includeThoughts", true}};
    if (options.thinkingBudget)
        thinking["thinkingBudget"] = *options.thinkingBudget;
    generation["thinkingConfig"] = std::move(thinking);
    body["generationConfig"] = std::move(generation);
    return body;
}

}  // namespace pelto::llm
