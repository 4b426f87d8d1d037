/*
 * Words the question for a waiting call and lists the answers that fit it. Both functions sort the
 * call with the same small helpers, so the question and the buttons agree on what it is. The
 * question is a chain of early returns, from file changes through reads to app use; a call that
 * matches none of them is asked about as a command.
 */
#include "features/chat/ui/tool/tool_approval_prompt.h"

#include "agent/runtime/tool_permissions.h"
#include "agent/tools/patch_tool.h"
#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/message/tool_approval_verbs.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "l10n/app_localizations.h"

namespace pelto {

namespace {

// A call without a name gets an empty one, which matches no tool below and ends at the command
// question.
QString toolNameOf(const ToolCall &call) { return call.hasName() ? call.name() : QString(); }

// Needs a path as well as a name: an applyPatch for which none is found falls to patchedFileCount.
bool callChangesFile(const ToolCall &call) {
    const QString name = toolNameOf(call);
    return (name == u"writeFile" || name == u"editFile" || name == u"applyPatch") && toolCallFilePath(call);
}

// A patch with no readable path gives 0, not nothing, so it is still asked about as a patch: "0
// files".
std::optional<qsizetype> patchedFileCount(const ToolCall &call) {
    if (toolNameOf(call) != u"applyPatch")
        return std::nullopt;
    return tools::patchPaths(call.input()).size();
}

std::optional<QString> computerAppNamed(const ToolCall &call) {
    return toolNameOf(call) == u"computer" ? runtime::computerAppOf(call.input()) : std::nullopt;
}

}  // namespace

QString approvalQuestion(const ToolCall &call, const QString &title, const std::optional<QString> &projectFolder) {
    const AppLocalizations &texts = AppLocalizations::current();
    const QString name = toolNameOf(call);
    if (callChangesFile(call)) {
        // A diff whose old side is /dev/null creates its file. Without a diff the call is worded
        // as a change.
        if (call.diff && call.diff->startsWith(QStringLiteral("--- /dev/null")))
            return texts.toolAskCreate(title);
        return texts.toolAskChange(title);
    }
    if (const std::optional<qsizetype> files = patchedFileCount(call))
        return texts.toolAskPatch(*files);
    static const QStringList reads = {QStringLiteral("readFile"), QStringLiteral("listDirectory"),
                                      QStringLiteral("glob"),     QStringLiteral("grep"),
                                      QStringLiteral("repoMap"),  QStringLiteral("codeNav")};
    if (reads.contains(name)) {
        const Json input = call.input();
        // A blank path counts as missing and is shown as "."; any other is shown untrimmed, as the
        // call gave it.
        const bool hasPath = input.is_object() && input.contains("path") && input["path"].is_string() &&
                             !input["path"].get<QString>().trimmed().isEmpty();
        return texts.toolAskRead(hasPath ? input["path"].get<QString>() : QStringLiteral("."));
    }
    if (name == u"webFetch")
        return texts.toolAskFetch();
    if (const std::optional<QString> app = computerAppNamed(call))
        return texts.toolAskUseApp(*app);
    const bool outside = runtime::ToolPermissions::asksOutsideSandbox(call);
    if (!projectFolder)
        return outside ? texts.toolAskRunOutside() : texts.toolAskRunHere();
    return outside ? texts.toolAskRunOutsideIn(*projectFolder) : texts.toolAskRunIn(*projectFolder);
}

std::vector<ToolAnswerButton> approvalButtons(const ToolCall &call, const std::optional<QString> &projectFolder) {
    const AppLocalizations &texts = AppLocalizations::current();
    const ToolApprovalVerbs verbs = toolApprovalVerbs(call);
    std::vector<ToolAnswerButton> buttons;
    // The order of the pushes is the order shown. The key names here and on the approving button
    // are tool tip text only.
    buttons.push_back({ToolAnswer::decline, verbs.decline, {}, QStringLiteral("Esc"), false});
    const std::optional<QString> app = computerAppNamed(call);
    if (app)
        buttons.push_back({ToolAnswer::allowApp, texts.toolAllowApp(*app), {}, {}, false});
    // A rule belongs to a project, so without a folder it is not offered even if the call has one.
    if (projectFolder)
        if (const std::optional<QString> rule = runtime::ToolPermissions::allowRuleFor(call))
            buttons.push_back(
                {ToolAnswer::allowRule, texts.toolAllowInProject(), *rule, texts.toolAllowInProjectTip(), false});
    // When an app is named, allowApp takes the place of the chat-wide answer.
    if (!app) {
        const bool edit = callChangesFile(call) || patchedFileCount(call).has_value();
        buttons.push_back(
            {ToolAnswer::allowAlways, edit ? texts.toolAcceptEdits() : texts.toolAllowInChat(), {}, {}, false});
    }
    // The only filled button, which marks it as the main answer.
    buttons.push_back({ToolAnswer::allow, verbs.approve, {}, commandEnterKeyLabel(), true});
    return buttons;
}

}  // namespace pelto
