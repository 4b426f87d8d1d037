/*
 * Turns a writeFile or editFile call into a planned FileChange and, in a later and separate step,
 * puts that plan on disk. Planning reads the target file and works out the full new text in
 * memory, refusing with a FileToolError. changeFile joins the steps: plan, check the file as it
 * stands, write, then check again and report what is new. The coroutines hand their work to other
 * threads with copies of the input, so nothing is shared between calls.
 */
#include "agent/tools/file_change_tool.h"

#include "agent/tools/edit_file.h"
#include "agent/tools/file_diagnostics.h"
#include "agent/tools/file_tool_context.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/file_tool_worker.h"
#include "agent/tools/notebook.h"
#include "agent/tools/write_file.h"
#include "shared/core/text_trim.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pelto::tools {

namespace {

// Starts with a space because it is glued to the end of missingFileMessage's sentence.
QString createHint() { return QStringLiteral(" To create it, use writeFile."); }

FileChange planWrite(const QString &path, const Json &input) {
    const auto content = input.find("content");
    if (content == input.end() || !content->is_string())
        throw FileToolError(QStringLiteral("`content` is required."));
    FileChange change{path, std::nullopt, content->get<QString>(), false, std::nullopt};
    if (QFileInfo::exists(path))
        change.oldContent = readText(path);
    // Until here `content` holds the text as the model sent it. The old text goes along so the new
    // one can follow its line endings: over "a\r\nb\r\n", "x\ny\n" becomes "x\r\ny\r\n".
    change.content = plannedWriteContent(change.oldContent, change.content);
    return change;
}

FileChange planCellEdit(const QString &path, const Json &input) {
    // The file's kind is judged before its existence, so a `cell` call on a missing .txt file is
    // told about notebooks, not about a missing file.
    if (!isNotebookPath(path))
        throw FileToolError(QStringLiteral("`cell` is for Jupyter notebooks (`.ipynb`); %1 isn't one.").arg(path));
    if (!QFileInfo::exists(path))
        throw FileToolError(missingFileMessage(path) + createHint());
    const QString text = readText(path);
    return {path, text, editNotebook(text, input, path), false, std::nullopt};
}

FileChange planTextEdit(const QString &path, const Json &input) {
    // The edits are checked first: a malformed call is refused the same whether or not the file is
    // there.
    const std::vector<Edit> edits = editsIn(input);
    if (!QFileInfo::exists(path))
        throw FileToolError(missingFileMessage(path) + createHint());
    const QString text = readText(path);
    // Later edits see the text that earlier ones left, and a failing edit throws before anything
    // reaches the disk.
    return {path, text, applyEdits(text, edits, path), false, std::nullopt};
}

Json errorResult(const QString &sentence) { return Json{{"error", sentence}}; }

}  // namespace

FileChange planFileChangeSync(const QString &toolName, const Json &input, const std::optional<QString> &workingFolder) {
    if (!input.is_object())
        throw FileToolError(QStringLiteral("Expected an object with a `path`."));
    const auto pathValue = input.find("path");
    if (pathValue == input.end() || !pathValue->is_string() || trimBlanks(pathValue->get<QString>()).isEmpty())
        throw FileToolError(QStringLiteral("`path` is required."));
    const QString path = resolvePath(pathValue->get<QString>(), workingFolder);
    // Checked ahead of the tool name, so a folder is refused with this sentence whichever tool was
    // called.
    if (QFileInfo(path).isDir())
        throw FileToolError(QStringLiteral("%1 is a directory.").arg(path));
    if (toolName == QLatin1String("writeFile"))
        return planWrite(path, input);
    if (toolName == QLatin1String("editFile")) {
        const auto cell = input.find("cell");
        // A null `cell` counts as absent, so such a call is handled as a text edit.
        if (cell != input.end() && !cell->is_null())
            return planCellEdit(path, input);
        return planTextEdit(path, input);
    }
    throw FileToolError(QStringLiteral("Unknown file tool: %1").arg(toolName));
}

QCoro::Task<FileChange> planFileChange(QString toolName, Json input, std::optional<QString> workingFolder) {
    std::function<FileChange()> work = [toolName, input, workingFolder] {
        return planFileChangeSync(toolName, input, workingFolder);
    };
    QCoro::Task<FileChange> planning = runFileToolWork<FileChange>(std::move(work));
    FileChange change = co_await planning;
    co_return change;
}

QCoro::Task<Json> writeFileChange(FileChange change, std::optional<QString> workingFolder) {
    QFuture<Json> done = QtConcurrent::run(
        [change = std::move(change), workingFolder] { return writeFileChangeSync(change, workingFolder); });
    Json result = co_await done;
    co_return result;
}

QCoro::Task<Json> changeFile(QString toolName, Json input, genkit::ToolContext context) {
    const std::optional<QString> workingFolder = workingFolderOf(context);
    FileChange change;
    try {
        QCoro::Task<FileChange> planning = planFileChange(toolName, input, workingFolder);
        change = co_await planning;
    } catch (const FileToolError &error) {
        // Planning alone is inside the try: its refusals become an ordinary result for the model,
        // and at this point nothing has been written or checked.
        co_return errorResult(error.message());
    }
    const FileChecker checker = fileCheckerFor(context);
    // The checkers read the file from disk, so the look before the change must end before it.
    QCoro::Task<Diagnostics> checkingBefore = checkBeforeChange(change, checker);
    const Diagnostics before = co_await checkingBefore;
    QCoro::Task<Json> writing = writeFileChange(change, workingFolder);
    Json result = co_await writing;
    // A failed write needs no branch here: withNewDiagnostics hands back a result with an "error"
    // as it is, without a second check.
    QCoro::Task<Json> adding = withNewDiagnostics(std::move(result), before, checker, change.path, workingFolder);
    Json withDiagnostics = co_await adding;
    co_return withDiagnostics;
}

}  // namespace pelto::tools
