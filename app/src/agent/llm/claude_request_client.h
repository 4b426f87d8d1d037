#pragma once
// Layer of the model HTTP chain that fills in request fields by Claude model family: how thinking
// is shown, a default effort, and server-side fallbacks on the direct API.

#include <QString>
#include <memory>
#include <optional>

#include "agent/llm/http/http_client_layer.h"
#include "shared/core/json.h"

namespace pelto::llm {

class ClaudeRequestClient : public HttpClientLayer {
public:
    explicit ClaudeRequestClient(std::shared_ptr<HttpClient> inner);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
};

// The beta value a request with server-side fallbacks must name.
inline constexpr char kServerFallbackBeta[] = "server-side-fallback-2026-07-01";

// "opus-4-7" for claude-opus-4-7, "haiku-5-5" for anthropic/claude-haiku-5.5; none for ids that
// don't name a family that way (claude-3-5-sonnet).
std::optional<QString> claudeModelFamily(const QString &modelId);

// The body with the family's defaults added; the same value when none applies. `direct`: the
// request goes to the Anthropic API itself.
Json withClaudeRequestDefaults(const Json &body, bool direct);

// An `anthropic-beta` value with `beta` added: parts trimmed, empty ones dropped, joined by ",".
QByteArray withBetaValue(const std::optional<QByteArray> &header, const QByteArray &beta);

}  // namespace pelto::llm
