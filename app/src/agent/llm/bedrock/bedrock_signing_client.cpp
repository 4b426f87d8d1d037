/*
 * Signs each request with the AWS access key and hands it to the inner client. Sending first turns
 * away requests that can't be signed whole or would carry secrets over an unsuitable address, then
 * drops replaced headers, signs and forwards. Signing has to stay the last change, because any
 * later edit to a signed part would invalidate the signature.
 */
#include "agent/llm/bedrock/bedrock_signing_client.h"

#include "agent/llm/http/http_errors.h"
#include "agent/llm/http/secret_transport.h"

namespace pelto::llm {

BedrockSigningClient::BedrockSigningClient(std::shared_ptr<HttpClient> inner, AwsCredentials credentials,
                                           QString region, Clock clock)
    : inner_(std::move(inner)), credentials_(std::move(credentials)), region_(std::move(region)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

QCoro::Task<HttpResponse> BedrockSigningClient::send(HttpRequest request) {
    if (!request.isPlain())
        throw HttpClientError(QStringLiteral("Bedrock requests must carry their whole body to be signed."));
    if (!mayCarrySecrets(request.url))
        throw HttpClientError(QStringLiteral("Bedrock endpoints must use https (plain http only on this "
                                             "computer): %1")
                                  .arg(request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    // The access key replaces any API key the plug-in put on the request.
    request.headers.remove("x-api-key");
    request.headers.remove("content-length");
    signAwsRequest(request, credentials_, AwsScope{region_, QStringLiteral("bedrock")}, clock_());
    // The local copy lives in the coroutine's frame, so the inner client outlasts this object if
    // that is destroyed while the answer is awaited.
    const std::shared_ptr<HttpClient> inner = inner_;
    co_return co_await inner->send(std::move(request));
}

}  // namespace pelto::llm
