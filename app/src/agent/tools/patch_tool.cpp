/*
 * Carries a patch from tool input to changed files: applyPatch plans it, checks the files as they
 * stand, writes, then checks again and attaches the problems the change brought in. Planning goes
 * through DiskPatchFiles on a worker thread, and a FileToolError from it becomes an error result
 * before anything is touched. The diagnostics taken before the write travel in a map keyed by
 * path, which withPatchDiagnostics sets against the written files. patchPaths stands apart from
 * this flow and works from the patch text alone.
 */
#include "agent/tools/patch_tool.h"

#include "agent/tools/file_tool_context.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/file_tool_worker.h"
#include "agent/tools/patch_parser.h"
#include "agent/tools/patch_writer.h"

#include <QFileInfo>
#include <vector>

namespace pelto::tools {

namespace {

Json errorResult(const QString &sentence) { return Json{{"error", sentence}}; }

}  // namespace

QString DiskPatchFiles::resolve(const QString &path) const { return resolvePath(path, workingFolder_); }

PatchFiles::Kind DiskPatchFiles::kindOf(const QString &resolvedPath) const {
    const QFileInfo info(resolvedPath);
    // The folder test comes first because exists() is true for folders too. A link whose target is
    // gone counts as missing.
    if (info.isDir())
        return Kind::folder;
    return info.exists() ? Kind::file : Kind::missing;
}

// The namespace is spelled out because this member hides the free function of the same name;
// without it the call would reach this method again.
QString DiskPatchFiles::readText(const QString &resolvedPath) const { return tools::readText(resolvedPath); }

QString DiskPatchFiles::missingFileMessage(const QString &resolvedPath) const {
    return tools::missingFileMessage(resolvedPath);
}

QCoro::Task<PatchPlan> planPatch(Json input, std::optional<QString> workingFolder) {
    // Input and folder are captured by value since the work runs on another thread. Passing a
    // DiskPatchFiles selects the overload that returns a plain PatchPlan, so this does not call
    // itself.
    std::function<PatchPlan()> work = [input, workingFolder] {
        return planPatch(input, DiskPatchFiles(workingFolder));
    };
    QCoro::Task<PatchPlan> planning = runFileToolWork<PatchPlan>(std::move(work));
    PatchPlan plan = co_await planning;
    co_return plan;
}

QStringList patchPaths(const Json &input) {
    if (!input.is_object())
        return {};
    const auto patch = input.find("patch");
    if (patch == input.end() || !patch->is_string())
        return {};
    std::vector<PatchOp> ops;
    try {
        ops = parsePatch(patch->get<QString>());
    } catch (const FileToolError &) {
        return {};
    }
    QStringList paths;
    for (const PatchOp &op : ops) {
        std::visit([&paths](const auto &each) { paths << each.path; }, op);
        // Only an update can name a second path: an update of a.txt moved to b.txt adds a.txt,
        // then b.txt.
        if (const auto *update = std::get_if<UpdateOp>(&op); update && update->moveTo)
            paths << *update->moveTo;
    }
    return paths;
}

QCoro::Task<Json> withPatchDiagnostics(Json result, QMap<QString, Diagnostics> before, FileChecker checker,
                                       std::optional<QString> workingFolder) {
    if (!result.is_object() || result.contains("error") || !result.contains("files") || !result["files"].is_array())
        co_return result;
    // Tasks start when made, so every file's check runs at once; they are collected in plan order.
    std::vector<std::optional<QCoro::Task<Json>>> checks;
    for (const Json &entry : result["files"]) {
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
            entry.value("deleted", false)) {
            // The empty slot keeps checks in step with result["files"], so index i means the same
            // file in both when they are merged below.
            checks.emplace_back(std::nullopt);
            continue;
        }
        const QString path = entry["path"].get<QString>();
        const Diagnostics earlier = before.contains(path) ? before.value(path) : std::vector<Diagnostic>{};
        checks.push_back(withNewDiagnostics(entry, earlier, checker, path, workingFolder));
    }
    Json out = result;
    Json files = Json::array();
    for (size_t i = 0; i < checks.size(); ++i) {
        if (!checks[i]) {
            files.push_back(result["files"][i]);
            continue;
        }
        Json checked = co_await *checks[i];
        files.push_back(std::move(checked));
    }
    out["files"] = std::move(files);
    co_return out;
}

QCoro::Task<Json> applyPatch(Json input, genkit::ToolContext context) {
    const std::optional<QString> workingFolder = workingFolderOf(context);
    PatchPlan plan;
    try {
        QCoro::Task<PatchPlan> planning = planPatch(input, workingFolder);
        plan = co_await planning;
    } catch (const FileToolError &error) {
        co_return errorResult(error.message());
    }
    const FileChecker checker = fileCheckerFor(context);
    std::vector<std::pair<QString, QCoro::Task<Diagnostics>>> checking;
    for (const FileChange &change : plan.changes)
        if (!change.deleted)
            checking.emplace_back(change.path, checkBeforeChange(change, checker));
    // The checkers read the files from disk, so every look before the change ends before the first
    // write.
    QMap<QString, Diagnostics> before;
    for (auto &[path, task] : checking)
        before.insert(path, co_await task);
    QCoro::Task<Json> writing = writePatch(plan.changes, workingFolder);
    Json result = co_await writing;
    // A failed write comes back as an object with "error", which withPatchDiagnostics returns as
    // it is, so no separate branch is needed here.
    QCoro::Task<Json> adding = withPatchDiagnostics(std::move(result), before, checker, workingFolder);
    Json withDiagnostics = co_await adding;
    co_return withDiagnostics;
}

}  // namespace pelto::tools
