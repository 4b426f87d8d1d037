/*
 * Checks the small building blocks around a model: splitting references, mapping statuses, raising
 * failed responses and keeping tools. The tests work on values built in place and need no network.
 * The one coroutine, a tool's run, is waited for synchronously.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/generate_response.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/genkit/model_reference.h"
#include "agent/llm/genkit/tool_registry.h"

using namespace pelto::genkit;

// The model id holds a slash of its own, so splitting at the last one would give the namespace
// "openrouter/anthropic".
TEST(ModelReference, NamespaceAndIdSplitAtTheFirstSlash) {
    const auto ref = ModelReference::of("openrouter", "anthropic/claude-haiku-5.5", OptionsKind::openAIChatCompletions);
    EXPECT_EQ(ref.name, "openrouter/anthropic/claude-haiku-5.5");
    EXPECT_EQ(ref.pluginNamespace(), "openrouter");
    EXPECT_EQ(ref.modelId(), "anthropic/claude-haiku-5.5");
}

TEST(ModelError, StatusNamesAndHttpTable) {
    EXPECT_EQ(statusName(StatusCode::resourceExhausted), "RESOURCE_EXHAUSTED");
    EXPECT_EQ(statusFromName("DEADLINE_EXCEEDED"), StatusCode::deadlineExceeded);
    // Names are matched with their case, so the lower-case spelling is unknown.
    EXPECT_EQ(statusFromName("deadline_exceeded"), std::nullopt);
    // The statuses 502, 529, 302 and 418 have no entry of their own and show the fallback to
    // unknown.
    const std::pair<int, StatusCode> table[] = {
        {400, StatusCode::invalidArgument}, {401, StatusCode::unauthenticated},  {403, StatusCode::permissionDenied},
        {404, StatusCode::notFound},        {409, StatusCode::aborted},          {429, StatusCode::resourceExhausted},
        {499, StatusCode::cancelled},       {500, StatusCode::internal},         {501, StatusCode::unimplemented},
        {503, StatusCode::unavailable},     {504, StatusCode::deadlineExceeded}, {502, StatusCode::unknown},
        {529, StatusCode::unknown},         {302, StatusCode::unknown},          {418, StatusCode::unknown},
    };
    for (const auto &[http, status] : table)
        EXPECT_EQ(statusForHttpStatus(http), status) << http;
}

TEST(GenerateResponse, ThrowIfFailed) {
    GenerateResponse ok;
    ok.finishReason = FinishReason::stop;
    // Compares addresses: the same object must come back, not a copy.
    EXPECT_EQ(&throwIfFailed(ok), &ok);

    GenerateResponse failed;
    failed.finishReason = FinishReason::failed;
    try {
        throwIfFailed(failed);
        FAIL();
    } catch (const ModelError &e) {
        EXPECT_EQ(e.status(), StatusCode::internal);
        EXPECT_EQ(e.message(), "The model request failed.");
    }
    // With both a finish message and an error set, the error must win, so "down" is expected
    // rather than "Context too long".
    failed.finishMessage = "Context too long";
    failed.error = std::make_exception_ptr(ModelError(StatusCode::unavailable, "down"));
    EXPECT_THROW(
        try { throwIfFailed(failed); } catch (const ModelError &e) {
            EXPECT_EQ(e.message(), "down");
            // Thrown again so that EXPECT_THROW sees the exception; the inner catch would
            // otherwise swallow it and the check would fail.
            throw;
        },
        ModelError);
}

TEST(ToolRegistry, DefinesFindsAndRuns) {
    ToolRegistry registry;
    registry.define(Tool{
        {"echo", "Says it back", Json{{"type", "object"}}}, [](Json input, ToolContext context) -> QCoro::Task<Json> {
            co_return Json{{"said", input["text"]}, {"folder", std::any_cast<QString>(context["cwd"])}};
        }});
    registry.define(Tool{{"noop", "", Json()}, [](Json, ToolContext) -> QCoro::Task<Json> { co_return Json(); }});
    // A taken name is refused, and the count of 2 below shows that nothing was added.
    EXPECT_THROW(registry.define(Tool{{"echo", "again", Json()}, {}}), DuplicateToolError);
    ASSERT_TRUE(registry.find("echo"));
    EXPECT_FALSE(registry.find("missing"));
    EXPECT_EQ(registry.tools().size(), 2u);
    // The result follows the order of the names asked for, not that of definition, and skips the
    // unknown one.
    const auto offered = registry.definitionsOf({"noop", "missing", "echo"});
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "noop");
    EXPECT_EQ(offered[1].description, "Says it back");
    const Json result = QCoro::waitFor(registry.find("echo")->run(Json{{"text", "hi"}}, {{"cwd", QString("/w")}}));
    EXPECT_EQ(result, (Json{{"said", "hi"}, {"folder", "/w"}}));
}
