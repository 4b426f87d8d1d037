/*
 * Answers a query by sending the chat's own model one side request with web search turned on, then
 * returns the model's report and the pages behind it. The tool's call checks the query and takes
 * the reply's session and cancel token from its context; `runWebSearch` then builds the request,
 * waits for it and hands usage and pages back through the session's callbacks. A failed request
 * becomes an error result, so the model that asked can read it.
 */
#include "agent/tools/web_search.h"

#include "agent/llm/chat_token_usage.h"
#include "agent/llm/gemini/gemini_request.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/llm/web_search_client.h"
#include "agent/llm/web_sources_in.h"
#include "agent/runtime/agent_tool.h"
#include "agent/runtime/failure_text.h"
#include "agent/tools/tool_schema.h"

namespace pelto::tools {

namespace {

const char kInstruction[] =
    "You search the web for another agent, who gave you the query below, and report what you found. Search before "
    "answering; don't answer from memory.\n\nReport the facts that answer the query, most relevant first, each with "
    "the title and URL of the page it came from and its date where the page gives one. Prefer recent, primary "
    "sources. Say plainly when the search found nothing relevant or the sources disagree. Write only the report.";

QCoro::Task<Json> searchCall(genkit::Genkit *framework, Json input, genkit::ToolContext context) {
    const Json query = input.is_object() && input.contains("query") ? input["query"] : Json();
    if (!query.is_string() || query.get<QString>().trimmed().isEmpty())
        co_return runtime::toolError(QStringLiteral("`query` is required."));
    // The session says which model to ask. Without one in the context the call ends here, before
    // any request.
    const std::optional<WebSearchSession> session =
        runtime::contextValue<WebSearchSession>(context, runtime::kWebSearchSessionKey);
    if (!session)
        co_return runtime::toolError(QStringLiteral("Searching the web isn't available here."));
    // A missing token isn't an error: the search then runs with a null one.
    const auto cancel =
        runtime::contextValue<std::shared_ptr<llm::CancelToken>>(context, runtime::kCancelKey).value_or(nullptr);
    QCoro::Task<Json> searching = runWebSearch(*framework, cancel, query.get<QString>().trimmed(), *session);
    Json result = co_await searching;
    co_return result;
}

}  // namespace

// Vertex AI gets the same options as Anthropic. For Gemini the search is switched on right here; a
// provider without options of its own still searches, because `runWebSearch` also asks for it
// through the request's scope.
std::optional<Json> searchConfig(AiProvider provider) {
    switch (provider) {
    case AiProvider::gemini: {
        llm::GeminiOptions options;
        options.googleSearch = true;
        return options.toJson();
    }
    case AiProvider::anthropic:
    case AiProvider::vertexAI:
        return llm::longOutputConfig(AiProvider::anthropic);
    default:
        return std::nullopt;
    }
}

// `framework` is a reference and has to outlive the task, while the token, query and session are
// copies held by the coroutine. The model sees the query under a dated line, as in `Today is
// 2026-03-01.`, so that it can judge what is recent.
QCoro::Task<Json> runWebSearch(genkit::Genkit &framework, std::shared_ptr<llm::CancelToken> cancel, QString query,
                               WebSearchSession session, std::function<QDateTime()> now) {
    // Shared with the callback below, which holds its own reference and so keeps the list alive
    // for as long as it can be called.
    auto collected = std::make_shared<std::vector<WebSource>>();
    genkit::GenerateRequest request;
    request.messages.push_back({genkit::Role::system, {genkit::Part::makeText(QString::fromUtf8(kInstruction))}});
    const QString dated =
        QStringLiteral("Today is ") + now().date().toString(Qt::ISODate) + QStringLiteral(".\n\n") + query;
    request.messages.push_back({genkit::Role::user, {genkit::Part::makeText(dated)}});
    if (std::optional<Json> config = searchConfig(session.provider))
        request.config = std::move(*config);
    request.cancel = cancel;

    genkit::GenerateResponse response;
    std::exception_ptr failed;
    try {
        const std::shared_ptr<genkit::Model> model = framework.model(session.model);
        if (!model)
            throw std::runtime_error("The model " + session.model.name.toStdString() + " isn't available.");
        const llm::SourcesCallback collect = [collected](const std::vector<WebSource> &sources) {
            collected->insert(collected->end(), sources.begin(), sources.end());
        };
        request.scope = llm::RequestScope::searching(llm::RequestScope::withSources(nullptr, collect));
        QCoro::Task<genkit::GenerateResponse> generating = genkit::generate(*model, std::move(request));
        response = co_await generating;
        // A failure can also come back inside the response. Throwing it here sends it down the
        // same path as one thrown by the request itself.
        genkit::throwIfFailed(response);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed) {
        // The only text a failure has; a cancelled search reads as the cancellation's.
        co_return runtime::toolError(QStringLiteral("The search failed: ") +
                                     runtime::failureText(failed, QStringLiteral("The model request failed.")));
    }

    // Usage and pages are handed on before the report is checked, so a search that found pages but
    // wrote nothing still counts. A usage of zero tokens isn't passed on.
    const std::optional<TokenUsage> usage = llm::chatTokenUsage(response.usage, session.provider);
    if (usage && usage->input + usage->output > 0 && session.addUsage)
        session.addUsage(*usage, false);
    // Pages arrive both through the callback and in the finished response, so one page can turn up
    // more than once; `merge` brings its entries together.
    const std::vector<WebSource> sources = WebSource::merge(*collected, llm::webSourcesIn(response.raw));
    if (session.addSources)
        session.addSources(sources);

    const QString report = response.text().trimmed();
    if (report.isEmpty())
        co_return runtime::toolError(QStringLiteral("The search returned nothing."));
    Json listed = Json::array();
    for (const WebSource &source : sources) {
        Json entry{{"url", source.url}};
        if (source.title)
            entry["title"] = *source.title;
        listed.push_back(std::move(entry));
    }
    co_return Json{{"results", report}, {"sources", std::move(listed)}};
}

std::shared_ptr<const genkit::Tool> defineWebSearchTool(genkit::Genkit &framework) {
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kWebSearchName);
    tool.definition.description = QStringLiteral(
        "Searches the web and returns a report of what it found, with the pages' titles and URLs. Use it for anything "
        "that may have changed since your training: news, recent releases, current versions, prices, docs you don't "
        "know. Don't fetch search engines' pages with `webFetch`: they block it. Write a specific query, with the year "
        "when recency matters; several searches in one turn run at the same time. To read a page it found in full, "
        "use `webFetch`. Cite the URLs you use in your reply.");
    tool.definition.inputSchema =
        objectSchema(Json{{"query", propertySchema("string", QStringLiteral("What to search for."))}}, {"query"});
    // The tool keeps this plain pointer for its later calls, so `framework` has to live as long as
    // the tool can be run.
    genkit::Genkit *instance = &framework;
    tool.run = [instance](Json input, genkit::ToolContext context) {
        return searchCall(instance, std::move(input), std::move(context));
    };
    return framework.registry().define(std::move(tool));
}

}  // namespace pelto::tools
