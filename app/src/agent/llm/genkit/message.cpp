/*
 * Builds message parts and converts them and whole messages to and from the layer's JSON form. A
 * part's kind picks the single key its data goes under, and reading finds the kind again from the
 * key that is there. Messages delegate each content entry to Part, and tool responses do so
 * recursively for their nested content. Optional fields are left out when empty, and reading gives
 * them their empty value back.
 */
#include "agent/llm/genkit/message.h"

#include "agent/llm/wire_json.h"

namespace pelto::genkit {

QString roleName(Role role) {
    switch (role) {
    case Role::system:
        return QStringLiteral("system");
    case Role::user:
        return QStringLiteral("user");
    case Role::model:
        return QStringLiteral("model");
    case Role::tool:
        return QStringLiteral("tool");
    }
    return QStringLiteral("user");
}

// Searches through roleName, so both directions share one spelling. The match is exact: "User"
// gives nullopt.
std::optional<Role> roleFromName(const QString &name) {
    for (Role r : {Role::system, Role::user, Role::model, Role::tool})
        if (roleName(r) == name)
            return r;
    return std::nullopt;
}

Part Part::makeText(const QString &text) {
    Part p;
    p.kind = Kind::text;
    p.text = text;
    return p;
}

Part Part::makeMedia(const QString &contentType, const QString &url) {
    Part p;
    p.kind = Kind::media;
    p.contentType = contentType;
    p.url = url;
    return p;
}

Part Part::makeToolRequest(const QString &ref, const QString &name, const Json &input) {
    Part p;
    p.kind = Kind::toolRequest;
    p.ref = ref;
    p.name = name;
    p.input = input;
    return p;
}

Part Part::makeToolResponse(const QString &ref, const QString &name, const Json &output, std::vector<Part> content) {
    Part p;
    p.kind = Kind::toolResponse;
    p.ref = ref;
    p.name = name;
    p.output = output;
    p.content = std::move(content);
    return p;
}

Part Part::makeReasoning(const QString &reasoning, std::optional<Json> metadata) {
    Part p;
    p.kind = Kind::reasoning;
    p.reasoning = reasoning;
    p.metadata = std::move(metadata);
    return p;
}

// Only the fields of the part's kind are written, plus metadata; values left in fields of another
// kind are lost in the JSON form.
Json Part::toJson() const {
    Json j = Json::object();
    switch (kind) {
    case Kind::text:
        j["text"] = text;
        break;
    case Kind::media: {
        Json media = Json::object();
        if (!contentType.isEmpty())
            media["contentType"] = contentType;
        media["url"] = url;
        j["media"] = media;
        break;
    }
    case Kind::toolRequest: {
        Json request = Json::object();
        if (!ref.isEmpty())
            request["ref"] = ref;
        request["name"] = name;
        // A null input is left out, and fromJson then leaves the field at its default, so a
        // request without arguments survives the round trip.
        if (!input.is_null())
            request["input"] = input;
        j["toolRequest"] = request;
        break;
    }
    case Kind::toolResponse: {
        Json response = Json::object();
        if (!ref.isEmpty())
            response["ref"] = ref;
        response["name"] = name;
        // Written even when null, unlike the input of a request, so a stored response always shows
        // its output key.
        response["output"] = output;
        if (!content.empty()) {
            Json parts = Json::array();
            for (const Part &p : content)
                parts.push_back(p.toJson());
            response["content"] = parts;
        }
        j["toolResponse"] = response;
        break;
    }
    case Kind::reasoning:
        j["reasoning"] = reasoning;
        break;
    }
    if (metadata)
        j["metadata"] = *metadata;
    return j;
}

// A field that yields no text becomes an empty string, the same value for which toJson leaves out
// "ref" and "contentType".
static QString stringAt(const Json &object, const char *key) { return llm::textAt(object, key).value_or(QString()); }

// The first key with a value of the right type decides the kind, so the order of the checks
// matters: {"text":"a","reasoning":"b"} becomes a text part. A key of the wrong type is passed
// over, so {"text":5,"reasoning":"b"} becomes reasoning.
std::optional<Part> Part::fromJson(const Json &json) {
    if (!json.is_object())
        return std::nullopt;
    Part p;
    // Read before the kind is known, so that each kind keeps its metadata. A JSON null counts as
    // none.
    if (auto it = json.find("metadata"); it != json.end() && !it->is_null())
        p.metadata = *it;
    if (auto it = json.find("text"); it != json.end() && it->is_string()) {
        p.kind = Kind::text;
        p.text = it->get<QString>();
        return p;
    }
    if (auto it = json.find("reasoning"); it != json.end() && it->is_string()) {
        p.kind = Kind::reasoning;
        p.reasoning = it->get<QString>();
        return p;
    }
    if (auto it = json.find("media"); it != json.end() && it->is_object()) {
        p.kind = Kind::media;
        p.contentType = stringAt(*it, "contentType");
        p.url = stringAt(*it, "url");
        return p;
    }
    if (auto it = json.find("toolRequest"); it != json.end() && it->is_object()) {
        p.kind = Kind::toolRequest;
        p.ref = stringAt(*it, "ref");
        p.name = stringAt(*it, "name");
        if (auto in = it->find("input"); in != it->end())
            p.input = *in;
        return p;
    }
    if (auto it = json.find("toolResponse"); it != json.end() && it->is_object()) {
        p.kind = Kind::toolResponse;
        p.ref = stringAt(*it, "ref");
        p.name = stringAt(*it, "name");
        if (auto out = it->find("output"); out != it->end())
            p.output = *out;
        // Nested entries that describe no known part are dropped and the response is kept, while
        // Message::fromJson gives up the whole message for one such entry.
        if (auto content = it->find("content"); content != it->end() && content->is_array())
            for (const Json &c : *content)
                if (auto part = fromJson(c))
                    p.content.push_back(*part);
        return p;
    }
    return std::nullopt;
}

// Compares the fields of all kinds, not only those of this one. A field added to Part must be
// added here too, or parts differing only in it compare equal.
bool Part::operator==(const Part &o) const {
    return kind == o.kind && text == o.text && contentType == o.contentType && url == o.url && ref == o.ref &&
           name == o.name && input == o.input && output == o.output && content == o.content &&
           reasoning == o.reasoning && metadata == o.metadata;
}

Json Message::toJson() const {
    Json parts = Json::array();
    for (const Part &p : content)
        parts.push_back(p.toJson());
    return Json{{"role", roleName(role)}, {"content", parts}};
}

// All or nothing: an unknown role, a content that is no array or one unreadable part gives
// nullopt, so a caller never gets a message with parts missing at this level. An empty content
// array is accepted.
std::optional<Message> Message::fromJson(const Json &json) {
    if (!json.is_object())
        return std::nullopt;
    auto role = roleFromName(stringAt(json, "role"));
    auto content = json.find("content");
    if (!role || content == json.end() || !content->is_array())
        return std::nullopt;
    Message m;
    m.role = *role;
    for (const Json &c : *content) {
        auto part = Part::fromJson(c);
        if (!part)
            return std::nullopt;
        m.content.push_back(*part);
    }
    return m;
}

}  // namespace pelto::genkit
