/*
 * Turns the JSON arguments of a model's tool call into typed requests and registers the four tools
 * with their schemas. readFile goes through readFileRequestFromInput, which builds a
 * ReadFileRequest for the reading coroutine, while writeFile and editFile pass their raw input to
 * changeFile and applyPatch is registered as it stands. The argument helpers check types again at
 * call time, whatever the schema told the model. Bad input leaves by two routes: a missing `path`
 * is a failure value that becomes a tool error, while a number of the wrong type throws
 * FileToolError.
 */
#include "agent/tools/file_tool_set.h"

#include <cmath>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_change_tool.h"
#include "agent/tools/file_tool_context.h"
#include "agent/tools/file_tool_descriptions.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/patch_tool.h"
#include "agent/tools/tool_schema.h"

namespace pelto::tools {

namespace {

// Stands in only when `limit` is absent or null. An explicit 0 is passed on as 0, and
// file_window.cpp has its own default of the same size for that, so keep the two equal.
constexpr qint64 kDefaultLineLimit = 2000;

// Absent and null both mean the model left the argument out.
const Json *argument(const Json &input, const char *key) {
    // The result points into `input`, so it must not be kept longer than `input` lives.
    const auto found = input.find(key);
    return found == input.end() || found->is_null() ? nullptr : &*found;
}

// Absence gives nullopt so that each caller can choose its own default, but a wrong type throws:
// the string "12" is refused, not converted.
std::optional<double> numberArgument(const Json &input, const char *key) {
    const Json *value = argument(input, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw FileToolError(QStringLiteral("`%1` must be a number.").arg(QLatin1String(key)));
    return value->get<double>();
}

// Truncated toward zero, and bounded first so an absurd value cannot overflow.
std::optional<qint64> integerArgument(const Json &input, const char *key) {
    const std::optional<double> number = numberArgument(input, key);
    if (!number)
        return std::nullopt;
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined,
    // so this test has to come before the clamp.
    if (!std::isfinite(*number))
        throw FileToolError(QStringLiteral("`%1` must be a number.").arg(QLatin1String(key)));
    // 2.9 gives 2, -2.9 gives -2, and 1e300 is first bounded to 1e12.
    return qint64(std::trunc(std::clamp(*number, -1e12, 1e12)));
}

// Text is passed on untouched and a bare number is accepted as one page, so 3 becomes "3". Other
// types count as left out instead of throwing, unlike the number arguments.
std::optional<QString> pagesArgument(const Json &input) {
    const Json *value = argument(input, "pages");
    if (value && value->is_string())
        return value->get<QString>();
    // With a finite number established here, integerArgument neither throws nor returns nullopt,
    // so its result can be dereferenced directly.
    if (value && value->is_number() && std::isfinite(value->get<double>()))
        return QString::number(*integerArgument(input, "pages"));
    return std::nullopt;
}

QCoro::Task<Json> readFileTool(Json input, genkit::ToolContext context) {
    // A FileToolError thrown while parsing is not caught here; it is stored in the task and
    // reaches whoever awaits it.
    Result<ReadFileRequest, QString> request = readFileRequestFromInput(input, workingFolderOf(context));
    if (!request)
        co_return runtime::toolError(request.error());
    QCoro::Task<Json> reading = readFile(std::move(request).value());
    co_return co_await reading;
}

// writeFile and editFile share one handler that plans, writes and reports the change.
genkit::Tool changeTool(const char *name, QString description, Json schema) {
    const QString toolName = QString::fromLatin1(name);
    // The handler outlives this call, so it captures its own QString and not the `name` pointer.
    // That name is all that tells the two tools' handlers apart.
    return {{toolName, std::move(description), std::move(schema)}, [toolName](Json input, genkit::ToolContext context) {
                return changeFile(toolName, std::move(input), std::move(context));
            }};
}

Json pathProperty() { return propertySchema("string", QString::fromLatin1(kFilePathDescription)); }

Json readFileSchema() {
    Json properties;
    properties["path"] = pathProperty();
    properties["offset"] = propertySchema("integer", "The first line to return, from 1.");
    properties["limit"] = propertySchema("integer", "How many lines to return.");
    properties["pages"] =
        propertySchema("string",
                       "In a PDF, the pages to read: one, like \"3\", or a range, like \"1-5\" or \"10-\" "
                       "(to the end), at most 20.");
    // The range is wording for the model; readFileRequestFromInput passes on whatever whole number
    // it gets.
    properties["frames"] = propertySchema("integer", "In a video, how many frames to take, from 1 to 20.");
    properties["startSeconds"] = propertySchema("number", "In a video, where to start taking frames, in seconds.");
    properties["endSeconds"] = propertySchema("number", "In a video, where to stop taking frames, in seconds.");
    return objectSchema(std::move(properties), {"path"});
}

Json writeFileSchema() {
    Json properties;
    properties["path"] = pathProperty();
    properties["content"] = propertySchema("string", "The file's whole new text.");
    return objectSchema(std::move(properties), {"path", "content"});
}

// One replacement's properties, shared by the top level and each item of `edits`.
Json replacementProperties() {
    Json properties;
    properties["oldString"] = propertySchema("string", "The exact text to replace.");
    properties["newString"] = propertySchema("string", "The text to put in its place.");
    properties["replaceAll"] = propertySchema("boolean", "Replace every match rather than exactly one.");
    return properties;
}

Json editFileSchema() {
    Json properties;
    properties["path"] = pathProperty();
    // Needs a named variable: items() only refers to the object, and a temporary returned by
    // replacementProperties() would be gone before the loop body ran.
    const Json replacement = replacementProperties();
    for (const auto &[key, value] : replacement.items())
        properties[key] = value;
    properties["cell"] = propertySchema("integer", "In a notebook, the number of the cell to change, from 1.");
    properties["newSource"] = propertySchema("string", "In a notebook, the cell's new source.");
    properties["cellType"] = propertySchema(
        "string", "In a notebook, the kind of cell: needed to insert one, and changes the kind of one replaced.",
        {"code", "markdown"});
    properties["editMode"] =
        propertySchema("string", "In a notebook, whether to replace the cell, insert a new one there, or delete it.",
                       {"replace", "insert", "delete"});
    Json edits = propertySchema("array", "Several changes to make, in place of `oldString` and `newString`.");
    // Each item must carry both strings, whereas at the top level they stay optional, because a
    // call may use `edits` or the notebook fields in their place.
    edits["items"] = objectSchema(replacementProperties(), {"oldString", "newString"});
    properties["edits"] = std::move(edits);
    // Only `path` is common to the plain, `edits` and notebook forms of a call, so nothing else
    // can be required.
    return objectSchema(std::move(properties), {"path"});
}

Json applyPatchSchema() {
    Json properties;
    properties["patch"] = propertySchema("string", "The whole patch, from `*** Begin Patch` to `*** End Patch`.");
    return objectSchema(std::move(properties), {"patch"});
}

}  // namespace

Result<ReadFileRequest, QString> readFileRequestFromInput(const Json &input, std::optional<QString> workingFolder) {
    using Outcome = Result<ReadFileRequest, QString>;
    // Input that is not an object ends in the same failure as a missing path, so the helpers below
    // only ever look up keys in an object.
    const Json *path = input.is_object() ? argument(input, "path") : nullptr;
    if (!path || !path->is_string() || path->get<QString>().trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("`path` is required."));
    ReadFileRequest request;
    // Trimming served only the blank test; the path keeps any spaces at its ends, since they can
    // be part of a file name.
    request.path = path->get<QString>();
    request.workingFolder = std::move(workingFolder);
    // value_or covers only absent or null. An offset of -5 stays -5 here, and scanTextFile raises
    // it to 1.
    request.offset = integerArgument(input, "offset").value_or(1);
    request.limit = integerArgument(input, "limit").value_or(kDefaultLineLimit);
    // Goes through integerArgument to drop any fraction before being stored as a double: 3.7
    // becomes 3.0. When left out, the request's own default stands.
    if (const std::optional<qint64> frames = integerArgument(input, "frames"))
        request.frames = double(*frames);
    request.pages = pagesArgument(input);
    request.startSeconds = numberArgument(input, "startSeconds");
    request.endSeconds = numberArgument(input, "endSeconds");
    return Outcome::success(std::move(request));
}

std::vector<std::shared_ptr<const genkit::Tool>> defineFileTools(genkit::ToolRegistry &registry) {
    // A braced list is evaluated from left to right, so the tools are registered in the same order
    // as they are returned.
    return {
        registry.define({{"readFile", readFileDescription(), readFileSchema()}, readFileTool}),
        registry.define(changeTool("writeFile", writeFileDescription(), writeFileSchema())),
        registry.define(changeTool("editFile", editFileDescription(), editFileSchema())),
        registry.define({{"applyPatch", applyPatchDescription(), applyPatchSchema()}, applyPatch}),
    };
}

}  // namespace pelto::tools
