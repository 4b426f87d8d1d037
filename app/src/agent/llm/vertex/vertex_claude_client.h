#pragma once
// The innermost client of the Vertex AI chain. The Anthropic plug-in addresses Vertex requests to
// a placeholder host; this client turns each such Messages request into a Vertex AI rawPredict
// (or streamRawPredict) call on the project's endpoint, with a bearer token, and tries once more
// with a fresh token when the server rejects the first. Requests to any other host pass unchanged.

#include <memory>

#include "agent/llm/http/http_client.h"
#include "agent/llm/vertex/gcloud_vertex_credentials.h"

namespace pelto::llm {

class VertexClaudeClient : public HttpClient {
public:
    VertexClaudeClient(std::shared_ptr<HttpClient> inner, std::shared_ptr<GcloudVertexCredentials> credentials);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override { inner_->close(); }

private:
    std::shared_ptr<HttpClient> inner_;
    std::shared_ptr<GcloudVertexCredentials> credentials_;
};

}  // namespace pelto::llm
