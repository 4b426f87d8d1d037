/*
 * Defines the listDirectory, glob, repoMap and grep tools, each a name, description and input
 * schema joined to a function that runs the call. When a tool is called, its function takes the
 * working folder from the context and passes it on with the input and the git callbacks given at
 * registration. repoMap and grep also receive a future made from the call's cancellation token.
 * The schemas tell the model what to send, while the input readers cope with values that don't
 * follow them.
 */
#include "agent/tools/search_tool_set.h"

#include <QPromise>

#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_context.h"
#include "agent/tools/file_tool_descriptions.h"
#include "agent/tools/glob_search.h"
#include "agent/tools/grep_files.h"
#include "agent/tools/repo_map.h"
#include "agent/tools/tool_schema.h"

namespace pelto::tools {

namespace {

// A future that completes when the call is cancelled. Without a cancellation signal, or when the
// signal goes away unused, it never completes, which the searches take as no stop.
std::optional<QFuture<void>> stopOf(const genkit::ToolContext &context) {
    const auto found = context.find(QString::fromLatin1(runtime::kCancelKey));
    if (found == context.end())
        return std::nullopt;
    // The pointer form of any_cast gives null for a value of another type instead of throwing; the
    // second test below covers a stored but empty shared pointer.
    const auto *token = std::any_cast<std::shared_ptr<llm::CancelToken>>(&found->second);
    if (!token || !*token)
        return std::nullopt;
    // The promise is shared because the connected lambda has to keep it after this function
    // returns.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A signal emitted before the connection isn't delivered later, so a token that is already
    // cancelled has to finish the promise here. With the token as the context object, Qt drops the
    // connection when the token is destroyed.
    if ((*token)->isCancelled())
        promise->finish();
    else
        QObject::connect(token->get(), &llm::CancelToken::cancelled, token->get(), [promise] { promise->finish(); });
    return promise->future();
}

Json folderProperty() { return propertySchema("string", QString::fromLatin1(kSearchFolderDescription)); }
Json limitProperty() { return propertySchema("integer", QString::fromLatin1(kSearchLimitDescription)); }

Json listDirectorySchema() {
    Json properties;
    properties["path"] = folderProperty();
    return objectSchema(std::move(properties));
}

Json globSchema() {
    Json properties;
    properties["pattern"] = propertySchema("string", "The glob pattern to match paths against.");
    properties["path"] = folderProperty();
    // The last argument lists the accepted values, so the schema itself names "path" and
    // "modified".
    properties["sortBy"] = propertySchema(
        "string", "How to sort the files: by `path` (the default), or `modified`, newest first.", {"path", "modified"});
    properties["limit"] = limitProperty();
    // The second argument names the required properties; a call without a pattern doesn't fit this
    // schema.
    return objectSchema(std::move(properties), {"pattern"});
}

Json repoMapSchema() {
    Json properties;
    properties["path"] = folderProperty();
    properties["include"] = propertySchema("string", "A glob pattern the files outlined must match.");
    properties["focus"] = propertySchema(
        "string", "Words of the task, like class or feature names, whose files the outline should keep.");
    // These numbers are fixed text, while runRepoMap takes its default from kDefaultMapChars, so a
    // change to one needs a change to the other.
    properties["maxChars"] =
        propertySchema("integer", "The longest the outline may be, 12000 characters by default and at most 40000.");
    return objectSchema(std::move(properties));
}

Json grepSchema() {
    Json properties;
    properties["pattern"] = propertySchema("string", "The regular expression to search for.");
    // This has its own text instead of folderProperty because grep also accepts a single file.
    properties["path"] = propertySchema("string",
                                        "The folder or file to search, absolute or relative to the working "
                                        "directory; the working directory by default.");
    properties["include"] = propertySchema("string", "A glob pattern the files searched must match.");
    // The names come from grepTypeNames, so the description follows that list when a type is added
    // or removed.
    properties["type"] =
        propertySchema("string", QStringLiteral("The kind of file to search, as `rg --type` names it: ") +
                                     grepTypeNames().join(QStringLiteral(", ")) + u'.');
    properties["ignoreCase"] = propertySchema("boolean", "Match letters regardless of case.");
    properties["outputMode"] = propertySchema("string",
                                              "`content` (the default) for the matching lines, `files` for the files "
                                              "with a match, or `count` for how many lines match in each file.",
                                              {"content", "files", "count"});
    properties["filesOnly"] = propertySchema("boolean", "The same as `outputMode` `files`.");
    properties["multiline"] =
        propertySchema("boolean", "Match the pattern against each whole file, so it can span lines, as `rg -U` does.");
    properties["offset"] =
        propertySchema("integer", "How many results to skip, to see those after a truncated search.");
    properties["context"] =
        propertySchema("integer", "How many lines to show before and after each match, at most 10; none by default.");
    properties["limit"] = limitProperty();
    return objectSchema(std::move(properties), {"pattern"});
}

genkit::Tool listDirectoryTool(SearchGit git) {
    return {{"listDirectory", listDirectoryDescription(), listDirectorySchema()},
            [ignored = git.ignored](Json input, genkit::ToolContext context) -> QCoro::Task<Json> {
                return listFolderForInput(std::move(input), workingFolderOf(context), ignored);
            }};
}

// A separate coroutine is needed because the exclusions must be loaded before the mapping starts.
// Its parameters are values, which keeps the input, context and lister alive in its frame across
// the awaits.
QCoro::Task<Json> runRepoMap(Json input, genkit::ToolContext context, GitFileLister files) {
    RepoMapRequest request;
    request.path = inputText(input, "path");
    request.include = inputText(input, "include");
    request.focus = inputText(input, "focus");
    // The number goes on unbounded: a request for 90000 characters reaches repoMapFiles as 90000.
    request.maxChars = inputInteger(input, "maxChars", kDefaultMapChars);
    // The stop future is made before the first await, so a cancellation that arrives while the
    // rules load is already recorded when the mapping begins.
    request.stop = stopOf(context);
    request.workingFolder = workingFolderOf(context);
    QCoro::Task<std::optional<ExclusionTest>> loading = searchExclusions(request.workingFolder);
    // A call without a working folder or without read rules leaves this empty, and the map then
    // has no exclusion test.
    request.exclusions = co_await loading;
    request.gitFiles = std::move(files);
    QCoro::Task<Json> mapping = repoMapFiles(std::move(request));
    co_return co_await mapping;
}

}  // namespace

std::vector<std::shared_ptr<const genkit::Tool>> defineSearchTools(genkit::ToolRegistry &registry, SearchGit git) {
    // These copies are captured by the lambdas below, so the registered tools don't depend on the
    // git parameter after this function returns.
    const GitFileLister files = git.files;
    const GitFileStream stream = git.stream;
    // The elements of a braced list are evaluated from left to right, so the tools are registered
    // in the order in which they are returned.
    return {
        registry.define(listDirectoryTool(git)),
        registry.define({{"glob", globDescription(), globSchema()},
                         [files](Json input, genkit::ToolContext context) {
                             return globForInput(std::move(input), workingFolderOf(context), files);
                         }}),
        registry.define({{"repoMap", repoMapDescription(), repoMapSchema()},
                         [files](Json input, genkit::ToolContext context) {
                             // The context is moved in whole because runRepoMap reads both the
                             // working folder and the cancellation token from it.
                             return runRepoMap(std::move(input), std::move(context), files);
                         }}),
        registry.define({{"grep", grepDescription(), grepSchema()},
                         [files, stream](Json input, genkit::ToolContext context) {
                             // grep takes both git callbacks: the complete list and the stream
                             // that hands over paths while git is still printing. The context is
                             // only read here, so its two uses in one argument list don't depend
                             // on their order.
                             return grepForInput(std::move(input), workingFolderOf(context), files, stopOf(context),
                                                 stream);
                         }}),
    };
}

}  // namespace pelto::tools
