#pragma once
// The platform's HTTP client at the bottom of the model chain: Qt's network access manager, with
// the response body handed on chunk by chunk as it arrives, and every reply held to the time
// limits of NetworkTimeouts.

#include <QPointer>
#include <memory>

#include "agent/llm/http/http_client.h"
#include "agent/llm/http/reply_deadline.h"

class QNetworkAccessManager;

namespace pelto::llm {

class NetworkHttpClient : public HttpClient {
public:
    explicit NetworkHttpClient(NetworkTimeouts timeouts = {});
    ~NetworkHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    NetworkTimeouts timeouts_;
};

}  // namespace pelto::llm
