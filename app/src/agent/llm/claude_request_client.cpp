/*
 * Rewrites JSON posts to the messages endpoint before handing them to the inner client. The send
 * method parses the body, lets withClaudeRequestDefaults work on a copy, and compares the result
 * with what it parsed. An equal result forwards the caller's request as it came; a different one
 * is rebuilt, with a beta header when fallbacks were added. Fields the caller set to a usable
 * value win over the defaults.
 */
#include "agent/llm/claude_request_client.h"

#include <QRegularExpression>

#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/json_body.h"

namespace pelto::llm {

namespace {

// Matches the whole family name, so "opus-5" does not cover "opus-5-5"; each version has to be
// listed.
bool inSet(const QString &family, std::initializer_list<const char *> set) {
    for (const char *member : set)
        if (family == QLatin1String(member))
            return true;
    return false;
}

bool showsAdaptiveThinking(const QString &family) {
    return inSet(family, {"fable-5", "fable-5-1", "mythos-5", "mythos-5-1", "opus-5-5", "opus-5", "opus-4-8",
                          "opus-4-7", "sonnet-5-5", "sonnet-5", "haiku-5-5"});
}

bool lowEffortByDefault(const QString &family) {
    return inSet(family, {"fable-5", "fable-5-1", "mythos-5", "mythos-5-1", "opus-5-5"});
}

bool hasServerFallbacks(const QString &family) {
    return inSet(family, {"fable-5-1", "opus-5-5", "opus-5", "sonnet-5-5"});
}

// No effort counts as allowed, as do low, medium and high; any other string leaves thinking unset.
bool allowsSonnetAndHaikuDefaults(const std::optional<QString> &effort) {
    return !effort || *effort == QLatin1String("low") || *effort == QLatin1String("medium") ||
           *effort == QLatin1String("high");
}

// A key holding JSON null counts as absent.
bool present(const Json &object, const char *key) {
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

}  // namespace

std::optional<QString> claudeModelFamily(const QString &modelId) {
    // The minor version is a single digit with no digit after it, so a date is not mistaken for
    // one: claude-opus-4-20250514 gives "opus-4", as the "-2" is given up when a 0 follows.
    static const QRegularExpression pattern(QStringLiteral("claude-([a-z]+)-(\\d+)(?:[-.](\\d))?(?![\\d])"));
    const auto match = pattern.match(modelId.toLower());
    if (!match.hasMatch())
        return std::nullopt;
    QString family = match.captured(1) + QLatin1Char('-') + match.captured(2);
    if (match.hasCaptured(3))
        family += QLatin1Char('-') + match.captured(3);
    return family;
}

Json withClaudeRequestDefaults(const Json &body, bool direct) {
    QString modelId;
    if (auto model = body.find("model"); model != body.end() && model->is_string())
        modelId = model->get<QString>();
    const auto family = claudeModelFamily(modelId);
    if (!family)
        return body;

    std::optional<QString> effort;
    if (auto config = body.find("output_config"); config != body.end() && config->is_object())
        if (auto e = config->find("effort"); e != config->end() && e->is_string())
            effort = e->get<QString>();
    const bool hasThinking = present(body, "thinking");

    Json out = body;
    bool changed = false;
    const Json *thinking = hasThinking ? &body.at("thinking") : nullptr;
    // A request that brings its own thinking can only gain a display; the effort and thinking
    // defaults below are for requests without it.
    if (thinking && thinking->is_object() && thinking->value("type", Json()) == "adaptive" &&
        !thinking->contains("display") && showsAdaptiveThinking(*family)) {
        out["thinking"]["display"] = "summarized";
        changed = true;
    } else if (!hasThinking) {
        if (lowEffortByDefault(*family) && !effort) {
            // Starts from the caller's output_config so that its other fields survive when effort
            // is added.
            Json config = body.contains("output_config") && body.at("output_config").is_object()
                              ? body.at("output_config")
                              : Json::object();
            config["effort"] = "low";
            out["output_config"] = config;
            changed = true;
        } else if (*family == QLatin1String("sonnet-5-5") && allowsSonnetAndHaikuDefaults(effort)) {
            out["thinking"] = {{"type", "between_tools"}};
            changed = true;
        } else if (*family == QLatin1String("haiku-5-5") && allowsSonnetAndHaikuDefaults(effort)) {
            out["thinking"] = {{"type", "disabled"}};
            changed = true;
        }
    }
    // This tests for the key itself, so an explicit null also keeps the default out.
    if (direct && hasServerFallbacks(*family) && !body.contains("fallbacks")) {
        out["fallbacks"] = "default";
        changed = true;
    }
    return changed ? out : body;
}

QByteArray withBetaValue(const std::optional<QByteArray> &header, const QByteArray &beta) {
    QList<QByteArray> parts;
    if (header)
        for (const QByteArray &part : header->split(','))
            if (const QByteArray trimmed = part.trimmed(); !trimmed.isEmpty())
                parts.append(trimmed);
    // Finding the beta in parts implies the header was set, so it can be dereferenced; it goes
    // back with its spacing untouched. Otherwise "a, ,b" plus "c" becomes "a,b,c".
    if (parts.contains(beta))
        return *header;
    parts.append(beta);
    return parts.join(',');
}

ClaudeRequestClient::ClaudeRequestClient(std::shared_ptr<HttpClient> inner) : HttpClientLayer(std::move(inner)) {}

QCoro::Task<HttpResponse> ClaudeRequestClient::send(HttpRequest request) {
    auto body = jsonPostBodyOf(request, "/messages");
    if (!body || !body->contains("model") || !body->at("model").is_string()) {
        co_return co_await inner().send(std::move(request));
    }
    const bool direct = request.url.host() == QLatin1String(kAnthropicApiHost);
    Json withDefaults = withClaudeRequestDefaults(*body, direct);
    if (withDefaults == *body) {
        co_return co_await inner().send(std::move(request));
    }
    HttpRequest rebuilt = withJsonBody(request, withDefaults);
    // The beta is named only when this layer added the fallbacks; a caller who sent their own
    // keeps their headers as they are.
    if (present(withDefaults, "fallbacks") && !present(*body, "fallbacks"))
        rebuilt.headers.set("anthropic-beta",
                            withBetaValue(rebuilt.headers.value("anthropic-beta"), kServerFallbackBeta));
    co_return co_await inner().send(std::move(rebuilt));
}

}  // namespace pelto::llm
