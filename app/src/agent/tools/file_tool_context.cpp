/*
 * Turns the loosely typed entries of a tool call's context into a folder, a sandbox and a function
 * that checks a changed file. The two lookups give none when an entry is missing or holds another
 * type, and fileCheckerFor builds its options from both. The command environment is asked for
 * later, on each run of the checker.
 */
#include "agent/tools/file_tool_context.h"

#include "agent/runtime/agent_tool.h"
#include "agent/tools/process_helpers.h"

#include <QFileInfo>

namespace pelto::tools {

namespace {

// Both parameters are taken by value, so they live in the coroutine frame across the suspensions
// below, where references could dangle.
QCoro::Task<Diagnostics> checkInCommandEnvironment(QString path, FileCheckOptions options) {
    QCoro::Task<std::optional<QMap<QString, QString>>> asking = commandEnvironment();
    const std::optional<QMap<QString, QString>> environment = co_await asking;
    if (environment)
        options.environment = *environment;
    QCoro::Task<Diagnostics> checking = checkFile(std::move(path), std::move(options));
    Diagnostics found = co_await checking;
    co_return found;
}

}  // namespace

std::optional<QString> workingFolderOf(const genkit::ToolContext &context) {
    const auto found = context.find(QString::fromLatin1(runtime::kWorkingDirectoryKey));
    if (found == context.end())
        return std::nullopt;
    const auto *text = std::any_cast<QString>(&found->second);
    if (!text || text->isEmpty())
        return std::nullopt;
    return *text;
}

std::optional<CommandSandbox> commandSandboxOf(const genkit::ToolContext &context) {
    const auto found = context.find(QString::fromLatin1(runtime::kCommandSandboxKey));
    if (found == context.end())
        return std::nullopt;
    if (const auto *sandbox = std::any_cast<CommandSandbox>(&found->second))
        return *sandbox;
    // A stored optional may itself be empty, and the result is then none as well.
    if (const auto *sandbox = std::any_cast<std::optional<CommandSandbox>>(&found->second))
        return *sandbox;
    return std::nullopt;
}

FileChecker fileCheckerFor(const genkit::ToolContext &context) {
    FileCheckOptions options;
    if (const std::optional<QString> folder = workingFolderOf(context))
        options.projectRoot = QFileInfo(*folder).absoluteFilePath();
    options.sandbox = commandSandboxOf(context);
    // The options are captured by copy, so the checker can be called after the context is gone.
    return [options](QString path) { return checkInCommandEnvironment(std::move(path), options); };
}

}  // namespace pelto::tools
