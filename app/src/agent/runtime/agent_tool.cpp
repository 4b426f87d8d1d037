/*
 * Runs one tool call and turns an unknown name or a thrown exception into an error result, so the
 * awaiting loop gets JSON either way.
 */
#include "agent/runtime/agent_tool.h"

#include "agent/runtime/failure_text.h"

namespace pelto::runtime {

Json toolError(const QString &sentence) { return Json{{"error", sentence}}; }

QCoro::Task<Json> runTool(const genkit::Tool &tool, const ToolCall &call, genkit::ToolContext context,
                          std::shared_ptr<llm::CancelToken> cancel) {
    const QString name = call.hasName() ? call.name() : QString();
    if (name != tool.definition.name)
        co_return toolError(QStringLiteral("Unknown tool: ") + name);
    // The context is this call's own copy, so adding the token leaves the caller's map as it was;
    // a value already under this key is replaced.
    context[QString::fromLatin1(kCancelKey)] = std::move(cancel);
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> running = tool.run(call.input(), std::move(context));
        co_return co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return toolError(failureText(failure, QStringLiteral("The tool failed.")));
}

}  // namespace pelto::runtime
