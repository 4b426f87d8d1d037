#pragma once
// JSON helpers the layers of the model HTTP chain share: reading and replacing a request's JSON
// body, and watching the JSON values of a response while it streams past.

#include <functional>
#include <optional>

#include "agent/llm/http/http_request.h"
#include "agent/llm/http/http_response.h"
#include "shared/core/json.h"

namespace pelto::llm {

// A plain request's body when it is a JSON object; none otherwise (and for streamed requests).
std::optional<Json> jsonBodyOf(const HttpRequest &request);

// The JSON object body of a POST whose path ends with `pathSuffix` ("/messages", "/responses").
std::optional<Json> jsonPostBodyOf(const HttpRequest &request, const char *pathSuffix);

// The same request with `body` as its JSON text: same method, URL, headers (less content-length,
// which no longer fits), redirect following, scope and stop signal; at most 5 redirects and a
// persistent connection.
HttpRequest withJsonBody(const HttpRequest &request, const Json &body);

// The response with a body that passes every chunk on unchanged and hands each JSON value it holds
// to `reader`: every `data:` line of an event stream, or the whole body of anything else once it
// ended. Text that isn't JSON is skipped; a failure of the reader itself reaches the consumer.
HttpResponse readingJson(HttpResponse response, std::function<void(const Json &)> reader);

}  // namespace pelto::llm
