/*
 * Rewrites Messages requests addressed to the placeholder host into Vertex AI calls and passes all
 * others to the inner client. The model id moves from the body into the URL, and the API version
 * from a header into the body. The endpoint is resolved and checked before a token is asked for,
 * then the prepared headers and body serve up to two attempts.
 */
#include "agent/llm/vertex/vertex_claude_client.h"

#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/base_url.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/http/secret_transport.h"
#include "agent/llm/json_body.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

// A rejected answer's body is only drained; it is not read past this.
constexpr qsizetype kMaxDrainedBody = 1024 * 1024;

// User info and query are cut from the URL so that nothing secret in them ends up in the error
// text.
HttpClientError notMessages(const QUrl &url) {
    return HttpClientError(QStringLiteral("Vertex AI serves only Messages API requests. (%1)")
                               .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
}

QUrl targetUrl(const QUrl &endpoint, const QString &modelId, bool stream) {
    QUrl url = endpoint;
    QString path = withoutTrailingSlashes(endpoint.path());
    // The id is encoded as one path segment: "claude-sonnet-5@2026" becomes
    // "claude-sonnet-5%402026".
    path += QStringLiteral("/publishers/anthropic/models/") + QString::fromUtf8(QUrl::toPercentEncoding(modelId)) +
            (stream ? QStringLiteral(":streamRawPredict") : QStringLiteral(":rawPredict"));
    // TolerantMode takes the path as already encoded; the default mode would turn "%40" into
    // "%2540".
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

// The limit is tested between chunks, so the count can pass it by part of the last chunk.
QCoro::Task<void> drain(ByteStream &body) {
    qsizetype read = 0;
    for (auto it = co_await body.begin(); it != body.end() && read < kMaxDrainedBody; co_await ++it)
        read += (*it).size();
}

}  // namespace

VertexClaudeClient::VertexClaudeClient(std::shared_ptr<HttpClient> inner,
                                       std::shared_ptr<GcloudVertexCredentials> credentials)
    : inner_(std::move(inner)), credentials_(std::move(credentials)) {}

QCoro::Task<HttpResponse> VertexClaudeClient::send(HttpRequest request) {
    if (request.url.host() != QLatin1String(kVertexPlaceholderHost))
        co_return co_await inner_->send(std::move(request));
    const std::optional<Json> body = jsonPostBodyOf(request, "/messages");
    const std::optional<QString> modelId = body ? textAt(*body, "model") : std::nullopt;
    if (!modelId)
        throw notMessages(request.url);
    // A missing "stream", or one that is not the boolean true, selects the plain rawPredict call.
    const bool stream = body->value("stream", Json()) == Json(true);

    // Both are kept for the whole call: this client may be closed and dropped while it runs.
    const std::shared_ptr<GcloudVertexCredentials> credentials = credentials_;
    const std::shared_ptr<HttpClient> inner = inner_;
    const QUrl endpoint = co_await credentials->endpoint();
    const QUrl target = targetUrl(endpoint, *modelId, stream);
    if (!mayCarrySecrets(target))
        throw HttpClientError(
            QStringLiteral("Vertex AI endpoints must use https (plain http only on this computer): %1")
                .arg(target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));

    Json vertexBody = *body;
    vertexBody["anthropic_version"] = "vertex-2023-10-16";
    vertexBody.erase("model");
    const QByteArray bytes = toJsonBytes(vertexBody);
    // The caller's own credentials must not travel along with the bearer token, and its content
    // length no longer fits the rewritten body. Content-Type is dropped here because each attempt
    // sets it, which avoids sending it twice.
    HttpHeaders headers;
    for (const auto &[name, value] : request.headers.fields()) {
        const QByteArray lower = name.toLower();
        if (lower != "x-api-key" && lower != "authorization" && lower != "anthropic-version" &&
            lower != "content-length" && lower != "content-type")
            headers.append(name, value);
    }

    // Attempt 0 returns anything but a 401; attempt 1 returns whatever it gets, so a second 401
    // reaches the caller and the loop ends.
    for (int attempt = 0;; ++attempt) {
        const QString token = co_await credentials->accessToken();
        // Built anew each time because send() takes the request by move; the shared headers are
        // copied, so each attempt carries just its own Authorization.
        HttpRequest call;
        call.method = "POST";
        call.url = target;
        call.headers = headers;
        call.headers.append("Authorization", "Bearer " + token.toUtf8());
        call.headers.append("Content-Type", "application/json");
        call.body = bytes;
        call.followRedirects = request.followRedirects;
        call.maxRedirects = request.maxRedirects;
        call.persistentConnection = request.persistentConnection;
        call.scope = request.scope;
        call.cancel = request.cancel;
        HttpResponse response = co_await inner->send(std::move(call));
        if (response.status != 401 || attempt > 0)
            co_return response;
        // The token may have been revoked or expired early: one more try with a fresh one.
        co_await drain(response.body);
        credentials->invalidateToken();
    }
}

}  // namespace pelto::llm
