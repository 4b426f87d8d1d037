#pragma once
// The platform's HTTP client at the bottom of the model chain: Qt's network access manager, with
// the response body handed on chunk by chunk as it arrives.

#include <QPointer>
#include <memory>

#include "agent/llm/http/http_client.h"

class QNetworkAccessManager;

namespace pelto::llm {

class NetworkHttpClient : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace pelto::llm
