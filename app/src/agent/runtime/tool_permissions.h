#pragma once
// The verdict for each tool call of one reply of the app's own agent: run it, ask the user first,
// refuse it, or plan the file change it makes and review it. The verdicts follow the chat's
// switches (auto-run, accept edits, plan mode), the AI settings' command lists, the rules other
// agents keep in the project and home folders with what the user granted in this run, and a few
// fixed lists. The same value tells the tool runner which calls may run side by side and which
// file changes need no review, and gives the approval card its risk, undo and allow-rule labels.
//
// Some things are never left to a switch: a secret-looking path always asks unless the user's
// own allow rule names it, a protected project file (git hooks, agents' settings) asks even when
// the chat runs everything without asking, and an input key the tool does not declare is refused
// before anyone is asked, so a stray key can never change what the user is shown.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "agent/permissions/claude_settings_rules.h"
#include "agent/permissions/tool_permission.h"
#include "shared/models/conversation.h"
#include "shared/models/tool_call.h"

namespace pelto::runtime {

enum class ToolRisk { reads, changes, reachesOut };
enum class ToolUndo { restorable, notByRestore, nothingToUndo, mayNotBeUndone };

// "ToolRisk.reads", "ToolUndo.restorable", ...
QString toolRiskName(ToolRisk risk);
QString toolUndoName(ToolUndo undo);

// Tools of MCP servers are named "mcp__{server}__{tool}".
bool isMcpToolName(const QString &name);

// writeFile, editFile, applyPatch.
bool isFileChangeTool(const QString &toolName);

// The app a computer-use input names, without a trailing ".app"; none for listing apps or waiting.
std::optional<QString> computerAppOf(const Json &input);

// Whether the path is one of the project's protected files or lies in one of its protected
// folders, as written or once links are resolved. Letter case counts: on this system ".Git/hooks"
// is not git's hooks folder.
bool isProtectedProjectPath(const QString &path, const QString &folder);

class ToolPermissions {
public:
    QSet<QString> toolNames;        // the reply's tools, use_skill included
    QSet<QString> folderToolNames;  // tools that need a project folder
    std::optional<QString> terminalTool;
    std::optional<QString> workingDirectory;
    bool planMode = false;
    bool sandboxed = false;
    permissions::AgentCommandRules rules;
    QStringList allowedCommands;
    QStringList askCommands;
    QSet<QString> readOnlyMcpTools;
    std::function<permissions::AgentCommandRules()> grantedRules;  // empty: none granted
    std::function<bool(const QString &app)> isApprovedApp;
    // The refusal for an app computer use must never touch; none for any other app.
    std::function<std::optional<Json>(const QString &app)> blockedAppRefusal;
    QSet<qint64> mentionedProcesses;
    // The input schema of each tool by name; a tool without one takes any keys.
    QHash<QString, Json> inputSchemas;

    ToolPermission check(const ToolCall &call, const Conversation *conversation) const;
    bool runsAlongside(const ToolCall &call, const Conversation *conversation) const;
    // The lower-cased absolute path of a file change accepted without asking, else none.
    std::optional<QString> fileChangedAlongside(const ToolCall &call, const Conversation *conversation) const;
    bool changesFileWithoutAsking(const Conversation *conversation, const QString &path) const;

    static ToolRisk riskOf(const ToolCall &call);
    static ToolUndo undoOf(const ToolCall &call);
    static std::optional<QString> allowRuleFor(const ToolCall &call);
    static QString commandOf(const ToolCall &call);
    static bool asksOutsideSandbox(const ToolCall &call);

    // The rules in force: the folder's rules joined with the granted ones.
    permissions::AgentCommandRules currentRules() const;

private:
    std::optional<Json> strayKeyRefusal(const ToolCall &call) const;
    ToolPermission checkFileChange(const ToolCall &call) const;
    ToolPermission checkFileChangeAt(const std::optional<QString> &path,
                                     const permissions::AgentCommandRules &rules) const;
    ToolPermission checkMcpTool(const QString &name, bool autoRun) const;
    ToolPermission checkWebFetch(const ToolCall &call, bool autoRun) const;
    ToolPermission checkBrowser(const ToolCall &call, bool autoRun) const;
    ToolPermission checkComputer(const ToolCall &call) const;
    ToolPermission checkProcess(const ToolCall &call, bool autoRun) const;
    ToolPermission checkRead(const ToolCall &call, bool autoRun) const;
    ToolPermission checkCommand(const ToolCall &call, bool autoRun) const;
    std::optional<QString> pathOf(const ToolCall &call) const;
};

}  // namespace pelto::runtime
