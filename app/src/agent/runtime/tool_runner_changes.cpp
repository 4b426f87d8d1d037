// The tool runner's file changes: a writeFile, editFile or applyPatch call is planned without
// touching the disk, shown as a diff, reviewed unless it is accepted without asking, checked
// against the disk once more and only then written; and what a shell command changed is attached
// to its call as nested changes the chat can show and restore.

#include "agent/runtime/tool_runner.h"

#include "agent/tools/file_change_tool.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/line_diff.h"
#include "agent/tools/patch_tool.h"
#include "agent/tools/patch_writer.h"

namespace pelto::runtime {

using hooks::HookDecision;

namespace {

Json errorOutput(const QString &error) {
    Json output = Json::object();
    output["error"] = error;
    return output;
}

// The review text of one change: a new file's lines under a "/dev/null" header, else the hunks.
QString changeDiff(const tools::FileChange &change) {
    if (!change.oldContent)
        return QStringLiteral("--- /dev/null\n+++ ") + change.path + u'\n' +
               tools::unifiedDiff(QString(), change.content);
    return tools::unifiedDiff(*change.oldContent, change.content);
}

// A check that keeps its answer, so the change after this one can start from it.
QCoro::Task<tools::Diagnostics> rememberingCheck(tools::FileChecker checker,
                                                 std::shared_ptr<std::optional<tools::Diagnostics>> answer,
                                                 QString path) {
    // The parameters are taken by value, since this coroutine can still be waiting after the
    // lambda that started it has returned. `answer` stays empty when the checker is never called.
    QCoro::Task<tools::Diagnostics> checking = checker(path);
    tools::Diagnostics found = co_await checking;
    *answer = found;
    co_return found;
}

// Wraps known diagnostics in a task, so changeFile can await a reused answer and a running check
// in the same way.
QCoro::Task<tools::Diagnostics> given(tools::Diagnostics diagnostics) { co_return diagnostics; }

}  // namespace

// Builds a call that never ran but looks like a finished one. With the parent's ref "c1" and index
// 2 its ref is "c1#2"; a parent without a ref gives a nested call without one.
ToolCall nestedChangeCall(const ToolCall &parent, size_t index, const tools::FileChange &change, const QString &diff) {
    ToolCall nested;
    Json toolRequest = Json::object();
    const QString parentId = parent.ref();
    if (!parentId.isEmpty())
        toolRequest["ref"] = parentId + u'#' + QString::number(index);
    // Without old content the file is new, hence writeFile. A deletion has old content and so
    // appears as an editFile whose output says "deleted".
    toolRequest["name"] = change.oldContent ? "editFile" : "writeFile";
    toolRequest["input"] = Json{{"path", change.path}};
    nested.request = Json{{"toolRequest", toolRequest}};
    nested.offset = parent.offset;
    nested.round = parent.round;
    Json output = Json{{"path", change.path}};
    if (change.deleted)
        output["deleted"] = true;
    nested.output = std::move(output);
    nested.diff = diff;
    // Holds the text from before the change, or no text for a file that didn't exist yet.
    nested.snapshot = FileSnapshot{change.path, change.oldContent};
    return nested;
}

bool ToolRunner::needsReview(const Conversation *conversation, const QString &path) const {
    return !setup_.permissions->changesFileWithoutAsking(conversation, path);
}

// An empty result means only that the reply stopped; errors and refusals come back as outputs.
// `changesBefore` is the change count before this call added itself, which tells whether other
// counted calls have started since.
QCoro::Task<std::optional<Json>> ToolRunner::changeFile(Slot slot, HookDecision hookDecision, int changesBefore) {
    const ToolCall call = slot.current();
    tools::FileChange change;
    try {
        QCoro::Task<tools::FileChange> planning =
            tools::planFileChange(call.name(), call.input(), setup_.workingDirectory);
        change = co_await planning;
        // Inside the try, so a FileToolError from this test turns into the call's output just as
        // one from planning does.
        tools::checkFileWasRead(change, setup_.seenFiles);
    } catch (const tools::FileToolError &error) {
        if (!isActive())
            co_return std::nullopt;
        co_return errorOutput(error.message());
    }
    if (!isActive())
        co_return std::nullopt;

    // The check before the change runs while the user looks at it. Right after this runner's own
    // change of the same file, nothing else counted ran since, so that change's answer still holds.
    std::optional<QCoro::Task<tools::Diagnostics>> beforeCheck;
    // Example: the last change began at count 4 and was kept with 5. If this call has
    // changesBefore 5, no other counted call started in between; the path and the hash of the old
    // text must match as well.
    if (lastChange_ && lastChange_->path == change.path && lastChange_->changeCount == changesBefore &&
        change.oldContent && tools::textHash(*change.oldContent) == lastChange_->hash) {
        beforeCheck.emplace(given(lastChange_->diagnostics));
    } else if (setup_.checkFile) {
        beforeCheck.emplace(tools::checkBeforeChange(change, setup_.checkFile));
    }

    // Stored before the question, because askFor gets slot.current() and the user should see the
    // diff there.
    ToolCall shown = slot.current();
    shown.diff = changeDiff(change);
    slot.update(shown);

    const std::optional<Conversation> chat = conversation();
    // A hook's ask forces the question and its allow skips it; otherwise the permissions decide
    // for this path.
    const bool ask = hookDecision == HookDecision::ask ||
                     (hookDecision != HookDecision::allow && needsReview(chat ? &*chat : nullptr, change.path));
    if (ask) {
        QCoro::Task<std::optional<Json>> asking =
            askFor(slot.current(), declinedOutput(QStringLiteral("The user declined this change.")));
        const std::optional<Json> refusal = co_await asking;
        if (!isActive())
            co_return std::nullopt;
        if (refusal)
            co_return refusal;
    }

    tools::Diagnostics before;
    // The check has to be over before the write below, or it could look at the new text and take
    // the change's own errors for old ones.
    if (beforeCheck)
        before = co_await *beforeCheck;
    if (!isActive())
        co_return std::nullopt;
    // Writing over a file the user changed while looking would throw their work away.
    if (!tools::isUnchangedSincePlanned(change)) {
        co_return errorOutput(change.path + QStringLiteral(" changed while the user was reviewing this change, so it "
                                                           "wasn't made. Read the file again and redo the change."));
    }

    // Stored before the write, so the old text is already with the call if the reply stops while
    // the file is being written.
    ToolCall snapshotted = slot.current();
    snapshotted.snapshot = FileSnapshot{change.path, change.oldContent};
    slot.update(snapshotted);
    QCoro::Task<Json> writing = tools::writeFileChange(change, setup_.workingDirectory);
    Json result = co_await writing;
    const bool written = !(result.is_object() && result.contains("error"));
    const QString newHash = tools::textHash(change.content);
    // No activity test comes between the write and this record: the file has changed even if the
    // reply stopped, and seenFiles has to follow the disk. A later change is then held against
    // this text.
    if (written) {
        setup_.seenFiles.insert(change.path, newHash);
        ToolCall seen = slot.current();
        seen.seenFileHash = newHash;
        slot.update(seen, false);
    }
    auto answer = std::make_shared<std::optional<tools::Diagnostics>>();
    if (setup_.checkFile && written) {
        // Passes the path on to the setup's checker and keeps what it found in `answer`, which is
        // read below once the check is over.
        const tools::FileChecker checker = [checkFile = setup_.checkFile, answer](QString path) {
            return rememberingCheck(checkFile, answer, std::move(path));
        };
        QCoro::Task<Json> checking =
            tools::withNewDiagnostics(result, before, checker, change.path, setup_.workingDirectory);
        result = co_await checking;
    }
    // Kept only if no other counted call started meanwhile. From changesBefore 5 this call makes
    // the count 6; a neighbour in the batch makes it 7, and the diagnostics may then be out of
    // date. An older lastChange_ left in place can't match later, as the count only grows.
    if (written && *answer && changeCount_ == changesBefore + 1)
        lastChange_ = LastChange{changesBefore + 1, **answer, newHash, change.path};
    if (!isActive())
        co_return std::nullopt;
    co_return result;
}

// Treats the patch as one change: one diff, one question and one write for all its files. As in
// changeFile, an empty result means the reply stopped.
QCoro::Task<std::optional<Json>> ToolRunner::applyPatch(Slot slot, HookDecision hookDecision) {
    const ToolCall call = slot.current();
    tools::PatchPlan plan;
    try {
        QCoro::Task<tools::PatchPlan> planning = tools::planPatch(call.input(), setup_.workingDirectory);
        plan = co_await planning;
        // Only the paths the plan lists as edited must have been read before; the other changes of
        // the patch are not held to that.
        for (const tools::FileChange &change : plan.changes)
            if (plan.editedPaths.contains(change.path))
                tools::checkFileWasRead(change, setup_.seenFiles);
    } catch (const tools::FileToolError &error) {
        if (!isActive())
            co_return std::nullopt;
        co_return errorOutput(error.message());
    }
    if (!isActive())
        co_return std::nullopt;

    std::vector<std::pair<QString, QCoro::Task<tools::Diagnostics>>> checks;
    if (setup_.checkFile)
        for (const tools::FileChange &change : plan.changes)
            if (!change.deleted)
                checks.emplace_back(change.path, tools::checkBeforeChange(change, setup_.checkFile));

    const QString diff = tools::patchDiff(plan.changes);
    ToolCall shown = slot.current();
    shown.diff = diff;
    slot.update(shown);

    const std::optional<Conversation> chat = conversation();
    bool ask = hookDecision == HookDecision::ask;
    // One file that needs review is enough: if one of three does, the user gets a single question
    // that covers the whole patch.
    if (hookDecision != HookDecision::allow)
        for (const tools::FileChange &change : plan.changes)
            ask = ask || needsReview(chat ? &*chat : nullptr, change.path);
    if (ask) {
        QCoro::Task<std::optional<Json>> asking =
            askFor(slot.current(), declinedOutput(QStringLiteral("The user declined these changes.")));
        const std::optional<Json> refusal = co_await asking;
        if (!isActive())
            co_return std::nullopt;
        if (refusal)
            co_return refusal;
    }
    // The whole list is tested before the first write, so if the second of three files changed,
    // the first isn't written either.
    for (const tools::FileChange &change : plan.changes) {
        if (!tools::isUnchangedSincePlanned(change)) {
            co_return errorOutput(change.path +
                                  QStringLiteral(" changed while the user was reviewing the patch, so none of it was "
                                                 "made. Read the file again and redo the patch."));
        }
    }
    if (!isActive())
        co_return std::nullopt;

    // Cuts the diff shown to the user back into its files and matches them to the changes by
    // position. A change beyond the end of that list gets a diff of its own.
    const std::vector<tools::PatchDiffFile> files = tools::patchDiffFiles(diff);
    std::vector<ToolCall> nested;
    for (size_t k = 0; k < plan.changes.size(); ++k) {
        const tools::FileChange &change = plan.changes[k];
        nested.push_back(nestedChangeCall(call, k, change, k < files.size() ? files[k].diff : changeDiff(change)));
    }
    // Attached before the write, so the old text of each file is with the call even if the reply
    // stops while the patch is being written.
    ToolCall withNested = slot.current();
    withNested.subagentChanges = nested;
    slot.update(withNested);

    QCoro::Task<Json> writing = tools::writePatch(plan.changes, setup_.workingDirectory);
    Json result = co_await writing;
    // The error replaces the output of every nested change, so that none of them stands in the
    // chat as made.
    if (result.is_object() && result.contains("error")) {
        for (ToolCall &change : nested)
            change.output = Json{{"error", result["error"]}};
        ToolCall failed = slot.current();
        failed.subagentChanges = nested;
        slot.update(failed);
    } else {
        for (const tools::FileChange &change : plan.changes) {
            // A deleted file has no text left to compare with, so its entry goes; the others get
            // the hash of their new text.
            if (change.deleted)
                setup_.seenFiles.remove(change.path);
            else
                setup_.seenFiles.insert(change.path, tools::textHash(change.content));
        }
        QMap<QString, tools::Diagnostics> before;
        for (auto &[path, check] : checks) {
            tools::Diagnostics found = co_await check;
            before.insert(path, found);
        }
        if (setup_.checkFile) {
            QCoro::Task<Json> checking =
                tools::withPatchDiagnostics(result, before, setup_.checkFile, setup_.workingDirectory);
            result = co_await checking;
        }
    }
    if (!isActive())
        co_return std::nullopt;
    co_return result;
}

// Runs once the foreground command has returned, and leaves the call as it is when nothing
// changed. seenFiles isn't touched, so a file the command changed keeps the hash last recorded for
// it.
QCoro::Task<> ToolRunner::keepCommandChanges(tools::CommandMark mark, Slot slot) {
    QCoro::Task<std::vector<tools::FileChange>> comparing = setup_.commandChanges->since(mark);
    const std::vector<tools::FileChange> changes = co_await comparing;
    if (changes.empty() || !isActive())
        co_return;
    const ToolCall call = slot.current();
    std::vector<ToolCall> nested;
    for (size_t i = 0; i < changes.size(); ++i)
        nested.push_back(nestedChangeCall(call, i, changes[i], changeDiff(changes[i])));
    // Copied again from the slot, so the output and progress stored so far stay; only the list of
    // nested changes is replaced.
    ToolCall withNested = slot.current();
    withNested.subagentChanges = std::move(nested);
    slot.update(withNested);
}

}  // namespace pelto::runtime
