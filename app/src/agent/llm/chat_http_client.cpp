/*
 * Wraps the clients from the inside out: each is handed the one built just before it, so the last
 * one constructed is the one callers get.
 */
#include "agent/llm/chat_http_client.h"

#include "agent/llm/claude_request_client.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/prompt_cache_client.h"
#include "agent/llm/retry_hint_client.h"
#include "agent/llm/web_search_client.h"

namespace pelto::llm {

std::shared_ptr<HttpClient> chatHttpClient(std::function<bool()> webSearchOn, std::shared_ptr<HttpClient> inner) {
    // A null `inner` is replaced before any wrapping, because the search client receives it next.
    if (!inner)
        inner = std::make_shared<NetworkHttpClient>();
    auto search = std::make_shared<WebSearchClient>(std::move(inner), std::move(webSearchOn));
    auto defaults = std::make_shared<ClaudeRequestClient>(std::move(search));
    auto cache = std::make_shared<PromptCacheClient>(std::move(defaults));
    return std::make_shared<RetryHintClient>(std::move(cache));
}

}  // namespace pelto::llm
