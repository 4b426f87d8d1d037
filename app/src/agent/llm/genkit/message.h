#pragma once
// Request messages of Pelto's model orchestration layer: what every provider plug-in receives and
// what stored chat messages are turned into before a request.

#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto::genkit {

enum class Role { system, user, model, tool };

// "system", "user", "model", "tool".
QString roleName(Role role);
std::optional<Role> roleFromName(const QString &name);

// One piece of a message. Only the fields of its kind are meaningful.
struct Part {
    enum class Kind { text, media, toolRequest, toolResponse, reasoning };
    Kind kind = Kind::text;

    QString text;                  // Text
    QString contentType;           // Media (may be empty when the URL says it)
    QString url;                   // Media: a data: URL or a remote one
    QString ref;                   // ToolRequest / ToolResponse: the provider's call id, may be empty
    QString name;                  // ToolRequest / ToolResponse: the tool's name
    Json input;                    // ToolRequest: the arguments (null when none)
    Json output;                   // ToolResponse: the result
    std::vector<Part> content;     // ToolResponse: optional content parts (media a tool returned)
    QString reasoning;             // Reasoning: the reasoning text
    std::optional<Json> metadata;  // Reasoning (and others): provider data such as a signature

    static Part makeText(const QString &text);
    static Part makeMedia(const QString &contentType, const QString &url);
    static Part makeToolRequest(const QString &ref, const QString &name, const Json &input);
    static Part makeToolResponse(const QString &ref, const QString &name, const Json &output,
                                 std::vector<Part> content = {});
    static Part makeReasoning(const QString &reasoning, std::optional<Json> metadata = std::nullopt);

    // The layer's own JSON form of a part, as stored with reasoning:
    // {"text"}, {"media":{"contentType","url"}}, {"toolRequest":{"ref","name","input"}},
    // {"toolResponse":{"ref","name","output","content"}}, {"reasoning","metadata"}.
    Json toJson() const;
    // Reads that form; nullopt when the object describes no known kind of part.
    static std::optional<Part> fromJson(const Json &json);

    bool operator==(const Part &other) const;
};

struct Message {
    Role role = Role::user;
    std::vector<Part> content;

    Json toJson() const;  // {"role": ..., "content": [...]}
    static std::optional<Message> fromJson(const Json &json);
    bool operator==(const Message &other) const = default;
};

}  // namespace pelto::genkit
