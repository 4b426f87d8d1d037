/*
 * Small stateless helpers for reading and building OpenAI-style JSON, and for raising errors
 * around a send. The readers return nothing when a value lacks the expected shape, so callers can
 * fall back to a text of their own.
 */
#include "agent/llm/openai_style_wire.h"

#include "agent/llm/http/secret_transport.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

// The scan starts at 5, just past "data:". So "data:image/png;base64,AA" gives "image/png", and
// "data:,x" gives empty text rather than none.
std::optional<QString> dataUrlType(const QString &url) {
    if (!url.startsWith(QLatin1String("data:")))
        return std::nullopt;
    for (qsizetype i = 5; i < url.size(); ++i)
        if (url[i] == QLatin1Char(';') || url[i] == QLatin1Char(','))
            return url.mid(5, i - 5);
    return std::nullopt;
}

std::optional<QString> openAiMessageOf(const Json &value) {
    if (!value.is_object())
        return std::nullopt;
    if (const Json *error = objectAt(value, "error"))
        if (auto message = textAt(*error, "message"))
            return message;
    if (auto error = textAt(value, "error"))
        return error;
    return textAt(value, "message");
}

std::optional<QString> openAiErrorMessageIn(const QByteArray &body) {
    const std::optional<Json> json = parseJson(body);
    return json ? openAiMessageOf(*json) : std::nullopt;
}

Json toolParameters(const Json &inputSchema) {
    Json parameters = {{"type", "object"}};
    if (inputSchema.is_object())
        for (const auto &item : inputSchema.items())
            parameters[item.key()] = item.value();
    return parameters;
}

// User info is cut from the shown URL so that a name or password in it does not end up in the
// message.
genkit::ModelError unreachableError(const QUrl &url, const QString &message, std::exception_ptr cause) {
    return genkit::ModelError(genkit::StatusCode::unavailable,
                              QStringLiteral("Could not reach %1: %2").arg(url.toString(QUrl::RemoveUserInfo), message),
                              message, std::move(cause));
}

// Must run before the request is sent. The address in the message leaves out user info, path and
// query, which could themselves hold secrets.
void requireSecretTransport(const QUrl &url) {
    if (!mayCarrySecrets(url))
        throw genkit::ModelError(genkit::StatusCode::failedPrecondition,
                                 QStringLiteral("The key is not sent to %1: use an https address (plain http only for "
                                                "a server on this computer).")
                                     .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery)));
}

}  // namespace pelto::llm
