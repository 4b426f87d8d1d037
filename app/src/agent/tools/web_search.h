#pragma once
// `webSearch`: answers a query from the web through the chat's own model, with its provider's
// built-in web search turned on for one side request. The report comes back to the model, the
// pages found join the reply's web sources, and the side request's usage is added to the reply's.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/llm/genkit/genkit.h"
#include "agent/llm/http/cancel_token.h"
#include "shared/models/ai_provider.h"
#include "shared/models/token_usage.h"
#include "shared/models/web_source.h"

namespace pelto::tools {

inline constexpr char kWebSearchName[] = "webSearch";

// What a search needs of the reply it runs in; the agent loop puts one into every webSearch
// call's context.
struct WebSearchSession {
    genkit::ModelReference model;
    AiProvider provider = AiProvider::anthropic;
    // `context` false: a side request's usage, which leaves the reply's context size alone.
    std::function<void(const TokenUsage &usage, bool context)> addUsage;
    std::function<void(const std::vector<WebSource> &sources)> addSources;
};

// The request options the search runs with for the chat's provider; none: the defaults.
std::optional<Json> searchConfig(AiProvider provider);

// Runs one search and gives the tool's result. `now` gives the local time the dated line names.
QCoro::Task<Json> runWebSearch(
    genkit::Genkit &framework, std::shared_ptr<llm::CancelToken> cancel, QString query, WebSearchSession session,
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

std::shared_ptr<const genkit::Tool> defineWebSearchTool(genkit::Genkit &framework);

}  // namespace pelto::tools
