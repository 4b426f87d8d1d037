#pragma once
// Where Anthropic Messages requests go, as far as the chain needs to tell them apart.

namespace pelto::llm {

// The direct API.
inline constexpr char kAnthropicDefaultBaseUrl[] = "https://api.anthropic.com";
inline constexpr char kAnthropicApiHost[] = "api.anthropic.com";

// The base URL the Vertex AI plug-in is given: a host no server has (the .invalid name never
// resolves), by which the Vertex client and the web-search layer recognise Vertex AI requests.
inline constexpr char kVertexPlaceholderBaseUrl[] = "https://vertex-claude.invalid/v1";
inline constexpr char kVertexPlaceholderHost[] = "vertex-claude.invalid";

}  // namespace pelto::llm
