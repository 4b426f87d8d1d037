/*
 * Adds cache breakpoints to streamed requests for "/messages" and listens to the answer for cache
 * usage. send passes a request on unchanged unless it has a JSON body with "stream" set to true;
 * otherwise it sends the copy made by withCacheBreakpoints. Usage goes to the callback in the
 * request's scope, if there is one.
 */
#include "agent/llm/prompt_cache_client.h"

#include "agent/llm/cache_usage.h"
#include "agent/llm/json_body.h"

namespace pelto::llm {

namespace {

const Json &breakpoint() {
    static const Json value = {{"type", "ephemeral"}};
    return value;
}

// Searches at every depth, but only object keys count; a string holding the same text doesn't.
bool hasCacheControl(const Json &value) {
    if (value.is_object()) {
        for (const auto &item : value.items())
            if (item.key() == "cache_control" || hasCacheControl(item.value()))
                return true;
    } else if (value.is_array()) {
        for (const Json &element : value)
            if (hasCacheControl(element))
                return true;
    }
    return false;
}

// Content (a text or a list of blocks) with a breakpoint on its last block; none when it can't
// take one.
std::optional<Json> markedContent(const Json &content) {
    // A plain string has no place for the key, so "Hi" becomes a list with one text block that
    // carries the breakpoint.
    if (content.is_string() && !content.get_ref<const std::string &>().empty()) {
        Json block = {{"type", "text"}, {"text", content}};
        block["cache_control"] = breakpoint();
        return Json::array({block});
    }
    if (content.is_array() && !content.empty() && content.back().is_object()) {
        Json marked = content;
        marked.back()["cache_control"] = breakpoint();
        return marked;
    }
    return std::nullopt;
}

}  // namespace

Json withCacheBreakpoints(const Json &body) {
    // At most four marks are added below (one on tools, one on system, two on messages), which is
    // the limit of the Anthropic API, so none may be added to a body that already has some.
    if (hasCacheControl(body))
        return body;
    Json out = body;
    if (auto tools = out.find("tools");
        tools != out.end() && tools->is_array() && !tools->empty() && tools->back().is_object())
        tools->back()["cache_control"] = breakpoint();
    if (auto system = out.find("system"); system != out.end())
        if (auto marked = markedContent(*system))
            *system = std::move(*marked);
    if (auto messages = out.find("messages"); messages != out.end() && messages->is_array()) {
        int marks = 0;
        // Goes from the newest message back. A user message that can't be marked doesn't use up a
        // mark: if the last one is empty text, the two before it are tried.
        for (auto it = messages->rbegin(); it != messages->rend() && marks < 2; ++it) {
            if (!it->is_object())
                continue;
            auto role = it->find("role");
            auto content = it->find("content");
            if (role == it->end() || *role != "user" || content == it->end())
                continue;
            if (auto marked = markedContent(*content)) {
                *content = std::move(*marked);
                ++marks;
            }
        }
    }
    return out;
}

PromptCacheClient::PromptCacheClient(std::shared_ptr<HttpClient> inner) : HttpClientLayer(std::move(inner)) {}

QCoro::Task<HttpResponse> PromptCacheClient::send(HttpRequest request) {
    auto body = jsonPostBodyOf(request, "/messages");
    if (!body) {
        co_return co_await inner().send(std::move(request));
    }
    auto stream = body->find("stream");
    // The type is tested before get<bool>(), which throws on a value that isn't a boolean.
    if (stream == body->end() || !stream->is_boolean() || !stream->get<bool>()) {
        co_return co_await inner().send(std::move(request));
    }
    // Copied rather than kept as a reference into the scope, since the reader below may outlive
    // this coroutine and its request.
    UsageCallback onUsage = RequestScope::usageCallback(request.scope);
    HttpResponse response = co_await inner().send(withJsonBody(request, withCacheBreakpoints(*body)));
    if (!onUsage)
        co_return response;
    co_return readingJson(std::move(response), [onUsage = std::move(onUsage)](const Json &value) {
        if (auto usage = cacheUsageIn(value))
            onUsage(*usage);
    });
}

}  // namespace pelto::llm
