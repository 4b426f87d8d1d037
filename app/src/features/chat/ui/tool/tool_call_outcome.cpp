/*
 * Reads how a tool call ended from its JSON output and turns that into the text and flags of the
 * header's status. statusMarkOf answers from the call's state while it is unfinished; afterwards
 * it asks outcomeOf and falls back on the state only when the output reports no problem.
 * progressLines stands apart and cuts progress text to its last lines.
 */
#include "features/chat/ui/tool/tool_call_outcome.h"

#include "l10n/app_localizations.h"
#include "shared/models/trimmed_end.h"

namespace pelto {

namespace {

// Only a JSON true counts; the number 1 or the text "true" does not.
bool flagSet(const Json &map, const char *key) { return map.contains(key) && map[key] == true; }

std::optional<qint64> exitCodeIn(const Json &map) {
    if (map.contains("exitCode") && map["exitCode"].is_number_integer())
        return map["exitCode"].get<qint64>();
    return std::nullopt;
}

}  // namespace

// The order of the checks decides when several keys are present: a declined call that also carries
// an error is declined, and a stopped command with a nonzero exit code is stopped.
ToolOutcome outcomeOf(const Json &output) {
    // Output that is not an object is read as an empty one and so counts as succeeded.
    const Json map = output.is_object() ? output : Json::object();
    if (flagSet(map, "declined"))
        return ToolOutcome::declined;
    if (flagSet(map, "timedOut"))
        return ToolOutcome::timedOut;
    if (map.contains("error") && !map["error"].is_null())
        return ToolOutcome::failed;
    if (flagSet(map, "stopped"))
        return ToolOutcome::stopped;
    if (const std::optional<qint64> code = exitCodeIn(map); code && *code != 0)
        return ToolOutcome::nonZeroExit;
    return ToolOutcome::succeeded;
}

ToolCallStatusMark statusMarkOf(const ToolCall &call, const ToolCallStatus &status) {
    const AppLocalizations &texts = AppLocalizations::current();
    using Kind = ToolCallStatus::Kind;
    switch (status.kind) {
    case Kind::pending:
        return {texts.toolStatusWaitingTurn(), false, false};
    case Kind::waitingForConfirmation:
        return {texts.toolStatusNeedsApproval(), false, false};
    case Kind::running:
        // A count of tool uses, once known, takes the place of the general running text.
        return {call.toolUses ? texts.toolUses(*call.toolUses) : texts.toolStatusRunning(), false, true};
    case Kind::cancelled:
        return {texts.toolStatusStopped(), false, false};
    case Kind::done:
    case Kind::failed:
    case Kind::rejected:
        break;
    }
    // A missing output becomes null, which outcomeOf takes as succeeded, so the state checked
    // further down decides.
    const Json output = call.output.value_or(Json());
    switch (outcomeOf(output)) {
    case ToolOutcome::declined:
        return {texts.toolStatusDeclined(), false, false};
    case ToolOutcome::timedOut:
        return {texts.toolStatusTimedOut(), true, false};
    case ToolOutcome::failed:
        return {texts.toolStatusFailed(), true, false};
    case ToolOutcome::nonZeroExit:
        return {texts.toolStatusExitCode(exitCodeIn(output).value_or(0)), true, false};
    case ToolOutcome::stopped:
        return {texts.toolStatusStopped(), false, false};
    case ToolOutcome::succeeded:
        break;
    }
    // A hook can fail a call whose output says nothing of it.
    if (status.kind == Kind::failed)
        return {texts.toolStatusFailed(), true, false};
    if (status.kind == Kind::rejected)
        return {texts.toolStatusDeclined(), false, false};
    const QString name = call.hasName() ? call.name() : QString();
    if ((name == u"explore" || name == u"task") && output.is_object() && output.contains("toolUses") &&
        output["toolUses"].is_number_integer())
        return {texts.toolUses(output["toolUses"].get<qint64>()), false, false};
    // An empty mark has no text, and the header then paints the check mark.
    return {};
}

// Steps back one line break at a time from the end. For "a\nb\nc\n" and a limit of 2, trimming
// leaves 5 characters, the breaks are found at 3 and then 1, and the result is "b\nc". Text with
// fewer lines comes back whole, and blank progress gives nothing.
std::optional<QString> progressLines(const std::optional<QString> &progress, int lineLimit) {
    if (!progress || progress->trimmed().isEmpty())
        return std::nullopt;
    const QString text = trimmedEnd(*progress);
    qsizetype from = text.size();
    for (int breaks = 0; breaks < lineLimit; ++breaks) {
        // lastIndexOf reads a start of -1 as the end of the text.
        if (from <= 0)
            return text;
        from = text.lastIndexOf(u'\n', from - 1);
        if (from < 0)
            return text;
    }
    return text.sliced(from + 1);
}

}  // namespace pelto
