#pragma once
// A client of the chain that wraps the next one: it owns it and closes it when closed itself.

#include <memory>

#include "agent/llm/http/http_client.h"

namespace pelto::llm {

class HttpClientLayer : public HttpClient {
public:
    explicit HttpClientLayer(std::shared_ptr<HttpClient> inner) : inner_(std::move(inner)) {}
    void close() override { inner_->close(); }

protected:
    HttpClient &inner() const { return *inner_; }

private:
    std::shared_ptr<HttpClient> inner_;
};

}  // namespace pelto::llm
