#pragma once
// Builds the orchestration instance from the user's keys: one model plug-in for each provider in
// the key map, in the map's order, each with its base URL and HTTP client chain.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "agent/llm/genkit/genkit.h"
#include "agent/llm/http/http_client.h"
#include "agent/llm/keys/api_keys.h"

namespace pelto::llm {

// The key sent with Vertex AI requests in the key header; the Vertex client drops it and signs the
// request with the Google Cloud token instead.
inline constexpr char kVertexPlaceholderApiKey[] = "vertex-uses-gcloud";

// `vertexClient` null: a Vertex chain is made from the Vertex AI key (an access token) and base URL.
std::shared_ptr<genkit::Genkit> buildGenkit(const ApiKeys &keys, const std::map<AiProvider, QString> &baseUrls,
                                            std::shared_ptr<HttpClient> chatClient,
                                            std::shared_ptr<HttpClient> vertexClient = nullptr);

// The chat chain over a Vertex AI client with its credentials: a token and a project (or project and
// region, or endpoint URL), each empty to ask the Google Cloud CLI.
std::shared_ptr<HttpClient> vertexChatHttpClient(const std::optional<QString> &accessToken,
                                                 const std::optional<QString> &project,
                                                 std::function<bool()> webSearchOn);

}  // namespace pelto::llm
