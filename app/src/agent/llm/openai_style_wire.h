#pragma once
// Wire pieces the OpenAI-style plug-ins share (the Responses API and Chat Completions): the type of
// a data URL, the message inside an error value, a tool's parameters object, and the failure of a
// request that never reached its server.

#include <QString>
#include <QUrl>
#include <optional>

#include "agent/llm/genkit/model_error.h"
#include "shared/core/json.h"

namespace pelto::llm {

// The text between "data:" and the first ";" or ","; none for other URLs or one with neither.
std::optional<QString> dataUrlType(const QString &url);

// For an object: the `message` text of its `error` object; else its `error` member when that is
// text; else its own `message` text. None otherwise.
std::optional<QString> openAiMessageOf(const Json &value);

// The message of an error answer's JSON body; none for a body that isn't JSON or holds none.
std::optional<QString> openAiErrorMessageIn(const QByteArray &body);

// {"type": "object"} followed by the entries of the tool's input schema (a `type` entry replaces
// the value but keeps its place first).
Json toolParameters(const Json &inputSchema);

// "Could not reach {URL}: {message}", status UNAVAILABLE, for a transport failure of the send.
genkit::ModelError unreachableError(const QUrl &url, const QString &message, std::exception_ptr cause);

// Raises a model error (FAILED_PRECONDITION) when a key would go to `url` in the clear.
void requireSecretTransport(const QUrl &url);

}  // namespace pelto::llm
