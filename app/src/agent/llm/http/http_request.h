#pragma once
// A request as it travels down the model HTTP chain. A plain request carries its whole body and may
// be rewritten by a layer; a streamed one (with a body device) passes every layer unchanged.

#include <QByteArray>
#include <QIODevice>
#include <QUrl>
#include <memory>

#include "agent/llm/http/cancel_token.h"
#include "agent/llm/http/http_headers.h"
#include "agent/llm/request_scope.h"

namespace pelto::llm {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    bool followRedirects = true;
    int maxRedirects = 5;
    bool persistentConnection = true;
    QByteArray body;                        // a plain request's body
    std::shared_ptr<QIODevice> bodyDevice;  // set: a streamed request, `body` unused
    ScopePtr scope;                         // who the chain reports to (may be null)
    std::shared_ptr<CancelToken> cancel;    // stops the request at any await (may be null)

    bool isPlain() const { return !bodyDevice; }
};

}  // namespace pelto::llm
