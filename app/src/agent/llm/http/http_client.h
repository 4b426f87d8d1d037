#pragma once
// The client every model plug-in sends through. Layers of the chain are clients that wrap the next
// one; the platform's network client sits at the bottom.

#include <qcoro/qcorotask.h>

#include "agent/llm/http/http_request.h"
#include "agent/llm/http/http_response.h"

namespace pelto::llm {

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Resolves once the status line and headers are in; the body streams afterwards. Transport
    // failures raise HttpClientError kinds; a cancelled request raises RequestCancelledError.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Releases what the client holds; a layer closes the client it wraps.
    virtual void close() = 0;
};

}  // namespace pelto::llm
