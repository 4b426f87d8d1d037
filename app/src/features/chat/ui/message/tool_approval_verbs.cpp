/*
 * Follows a call down to its innermost sub-call, then tests that call's name and input in order:
 * file changes first, lookups second, and the run verbs for what is left.
 */
#include "features/chat/ui/message/tool_approval_verbs.h"

#include <QSet>

#include "agent/runtime/tool_permissions.h"
#include "l10n/app_localizations.h"

namespace pelto {

namespace {

// The tests run left to right, so the key is looked up only in an object.
bool callHasStringPath(const ToolCall &call) {
    const Json input = call.input();
    return input.is_object() && input.contains("path") && input["path"].is_string();
}

}  // namespace

ToolApprovalVerbs toolApprovalVerbs(const ToolCall &call) {
    const ToolCall *judged = &call;
    while (judged->subCall)
        judged = judged->subCall.get();
    const QString name = judged->hasName() ? judged->name() : QString();
    const AppLocalizations &texts = AppLocalizations::current();
    // A writeFile or editFile call without a string path falls through to the run verbs;
    // applyPatch needs no path.
    const bool edit =
        ((name == u"writeFile" || name == u"editFile") && callHasStringPath(*judged)) || name == u"applyPatch";
    if (edit)
        return {texts.toolVerbApply(), texts.toolVerbDontApply()};
    static const QSet<QString> looks = {
        QStringLiteral("readFile"), QStringLiteral("listDirectory"), QStringLiteral("glob"),    QStringLiteral("grep"),
        QStringLiteral("repoMap"),  QStringLiteral("codeNav"),       QStringLiteral("webFetch")};
    const bool look =
        looks.contains(name) || (name == u"computer" && runtime::computerAppOf(judged->input()).has_value());
    if (look)
        return {texts.toolVerbAllow(), texts.toolVerbDontAllow()};
    return {texts.toolVerbRun(), texts.toolVerbDontRun()};
}

}  // namespace pelto
