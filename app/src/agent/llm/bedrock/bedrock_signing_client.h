#pragma once
// The innermost client of the Bedrock chain when the user signs in with an AWS access key instead
// of a Bedrock API key: every request is signed (AWS Signature Version 4) after all layers above
// have rewritten it, so the signature covers the bytes that actually go out.

#include <QDateTime>
#include <functional>
#include <memory>

#include "agent/llm/bedrock/aws_sigv4_signer.h"
#include "agent/llm/http/http_client.h"

namespace pelto::llm {

class BedrockSigningClient : public HttpClient {
public:
    using Clock = std::function<QDateTime()>;

    BedrockSigningClient(std::shared_ptr<HttpClient> inner, AwsCredentials credentials, QString region,
                         Clock clock = {});

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override { inner_->close(); }

private:
    std::shared_ptr<HttpClient> inner_;
    AwsCredentials credentials_;
    QString region_;
    Clock clock_;
};

}  // namespace pelto::llm
