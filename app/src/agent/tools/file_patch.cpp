/*
 * Turns a parsed patch into an ordered list of file changes without writing anything. planPatch
 * takes the text from the tool input, parsePatch splits it into operations, and PatchPlanner
 * handles them one after another, resolving and claiming each path, checking what is there, and
 * reading the old text where there is any. A fault at any step is thrown, and the half-made plan
 * is dropped with the planner, which is what makes a patch all or nothing.
 */
#include "agent/tools/file_patch.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/patch_parser.h"
#include "shared/core/text_trim.h"

namespace pelto::tools {

namespace {

FileToolError planError(int line, const QString &sentence) {
    return FileToolError(QStringLiteral("Patch line %1: ").arg(line) + sentence);
}

// Good for one plan: plan() moves the result out and the claimed paths remain. It keeps a
// reference to the files, which must outlive it.
class PatchPlanner {
public:
    explicit PatchPlanner(const PatchFiles &files) : files_(files) {}

    PatchPlan plan(const std::vector<PatchOp> &ops) {
        for (const PatchOp &op : ops) {
            if (const auto *add = std::get_if<AddOp>(&op))
                planAdd(*add);
            else if (const auto *remove = std::get_if<DeleteOp>(&op))
                planDelete(*remove);
            else
                planUpdate(std::get<UpdateOp>(op));
        }
        return std::move(plan_);
    }

private:
    // The resolved path, once per file: a second part for the same file (in any letter case) could
    // only be planned against text the first part already changed.
    QString claim(const QString &path, int line) {
        const QString resolved = files_.resolve(path);
        // /p/a.txt and /p/A.TXT give the same key, so they clash even where the file system tells
        // them apart.
        const QString key = resolved.toLower();
        if (claimed_.contains(key))
            throw planError(line, resolved + QStringLiteral(" comes up more than once; change each file in one part."));
        claimed_.insert(key);
        return resolved;
    }

    // The path is claimed first, so a folder named twice is reported as a repetition the second
    // time.
    QString claimNoFolder(const QString &path, int line) {
        const QString resolved = claim(path, line);
        if (files_.kindOf(resolved) == PatchFiles::Kind::folder)
            throw planError(line, resolved + QStringLiteral(" is a directory."));
        return resolved;
    }

    void planAdd(const AddOp &op) {
        const QString path = claimNoFolder(op.path, op.line);
        if (files_.kindOf(path) == PatchFiles::Kind::file)
            throw planError(op.line, path + QStringLiteral(" already exists. Change it with `*** Update File: `, or "
                                                           "replace it whole with writeFile."));
        plan_.changes.push_back({path, std::nullopt, op.content, false, std::nullopt});
    }

    void planDelete(const DeleteOp &op) {
        const QString path = claimNoFolder(op.path, op.line);
        // Folders are already refused, so anything but a file is missing here.
        if (files_.kindOf(path) != PatchFiles::Kind::file)
            throw planError(op.line, files_.missingFileMessage(path));
        plan_.changes.push_back({path, files_.readText(path), QString(), true, std::nullopt});
    }

    void planUpdate(const UpdateOp &op) {
        const QString path = claimNoFolder(op.path, op.line);
        if (files_.kindOf(path) != PatchFiles::Kind::file)
            throw planError(op.line, files_.missingFileMessage(path) +
                                         QStringLiteral(" To create it, use `*** Add File: %1`.").arg(op.path));
        const QString oldText = files_.readText(path);
        QString newText = oldText;
        // A move without hunks keeps the text as it is and so stays out of editedPaths.
        if (!op.chunks.empty()) {
            newText = applyChunks(oldText, op.chunks, path);
            plan_.editedPaths.insert(path);
        }
        if (!op.moveTo) {
            plan_.changes.push_back({path, oldText, newText, false, std::nullopt});
            return;
        }
        // The source is claimed by now, so a move onto itself fails here as a repetition. claim()
        // is enough, since a folder at the destination is refused just below.
        const QString destination = claim(*op.moveTo, op.line);
        if (files_.kindOf(destination) != PatchFiles::Kind::missing)
            throw planError(op.line, QStringLiteral("can't move %1 to %2, which already exists. Delete it first in its "
                                                    "own `*** Delete File: `, or choose another path.")
                                         .arg(path, destination));
        plan_.changes.push_back({path, oldText, QString(), true, std::nullopt});
        plan_.changes.push_back({destination, std::nullopt, newText, false, path});
    }

    const PatchFiles &files_;
    QSet<QString> claimed_;
    PatchPlan plan_;
};

}  // namespace

PatchPlan planPatch(const Json &input, const PatchFiles &files) {
    // Input that is no object, lacks the key or holds something other than text ends up as empty
    // text and gets the same message.
    const Json *patch = input.is_object() && input.contains("patch") ? &input.at("patch") : nullptr;
    const QString text = patch && patch->is_string() ? patch->get<QString>() : QString();
    if (trimBlanks(text).isEmpty())
        throw FileToolError(QStringLiteral("`patch` is required."));
    return PatchPlanner(files).plan(parsePatch(text));
}

}  // namespace pelto::tools
