#pragma once
// The chain every model plug-in but Gemini's sends through, outermost first: retry hints, prompt
// cache, Claude request defaults, web search, then `inner` (the platform's client when none).

#include <functional>
#include <memory>

#include "agent/llm/http/http_client.h"

namespace pelto::llm {

std::shared_ptr<HttpClient> chatHttpClient(std::function<bool()> webSearchOn,
                                           std::shared_ptr<HttpClient> inner = nullptr);

}  // namespace pelto::llm
