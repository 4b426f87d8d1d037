#include "agent/runtime/tool_permissions.h"

#include <QUrl>

#include "agent/llm/wire_json.h"
#include "agent/permissions/agent_rule_matchers.h"
#include "agent/permissions/command_rules.h"
#include "agent/permissions/path_access.h"
#include "agent/permissions/protected_paths.h"
#include "agent/permissions/read_permissions.h"
#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/patch_tool.h"
#include "shared/core/file_paths.h"

namespace pelto::runtime {

using permissions::AgentCommandRules;
using permissions::ClaudePathTool;

namespace {

const QStringList &alongsideTools() {
    static const QStringList names = {"readFile", "listDirectory", "glob",
                                      "grep",     "repoMap",       "codeNav",
                                      "explore",  "webSearch",     "checkBackgroundAgent"};
    return names;
}

const QStringList &reachingOutCommands() {
    static const QStringList commands = {"curl",
                                         "wget",
                                         "ssh",
                                         "scp",
                                         "rsync",
                                         "git push",
                                         "gh",
                                         "npm publish",
                                         "pnpm publish",
                                         "yarn publish",
                                         "dart pub publish",
                                         "flutter pub publish",
                                         "cargo publish",
                                         "docker push",
                                         "kubectl",
                                         "terraform apply"};
    return commands;
}

struct PlanModeActions {
    const char *tool;
    const char *opening;
    QStringList actions;
};

const std::vector<PlanModeActions> &planModeActions() {
    static const std::vector<PlanModeActions> table = {
        {"iosSimulator",
         "In plan mode the simulator can only be looked at (",
         {"list_devices", "screenshot", "describe_ui", "describe_point", "zoom", "wait_for", "appearance", "logs",
          "crash_logs", "list_apps", "app_container", "read_pasteboard"}},
        {"androidEmulator",
         "In plan mode the Android device can only be looked at (",
         {"list_devices", "screenshot", "describe_ui", "describe_point", "zoom", "wait_for", "appearance", "logs",
          "crash_logs", "list_apps"}},
        {"browser",
         "In plan mode the browser can only go to and look at pages (",
         {"open", "back", "forward", "reload", "snapshot", "screenshot", "read_text", "scroll", "wait_for", "console",
          "close", "tabs", "new_tab", "switch_tab", "close_tab"}},
        {"computer",
         "In plan mode apps on the computer can only be looked at (",
         {"list_apps", "list_windows", "get_app_state", "screenshot", "read_clipboard", "wait", "wait_for"}},
    };
    return table;
}

QString actionOf(const Json &input) { return llm::textAt(input, "action").value_or(QString()); }

// The address a browser call opens; none for actions that open nothing.
std::optional<QString> browserUrlOf(const Json &input) {
    const QString action = actionOf(input);
    if (action != QLatin1String("open") && action != QLatin1String("new_tab"))
        return std::nullopt;
    const std::optional<QString> url = llm::textAt(input, "url");
    if (!url || url->trimmed().isEmpty())
        return std::nullopt;
    return url->trimmed();
}

bool isLocalHost(const QString &host) {
    const QString name = host.toLower();
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")) ||
           name.startsWith(QLatin1String("127.")) || name == QLatin1String("0.0.0.0") || name == QLatin1String("::1") ||
           name == QLatin1String("[::1]");
}

}  // namespace

std::optional<QString> computerAppOf(const Json &input) {
    const QString action = actionOf(input);
    if (action == QLatin1String("list_apps") || action == QLatin1String("wait"))
        return std::nullopt;
    QString app = llm::textAt(input, "app").value_or(QString()).trimmed();
    if (app.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        app.chop(4);
    if (app.isEmpty())
        return std::nullopt;
    return app;
}

namespace {

bool autoRunOf(const Conversation *conversation) { return conversation && conversation->autoRunCommands; }

}  // namespace

bool isMcpToolName(const QString &name) { return name.startsWith(QLatin1String("mcp__")); }

QString toolRiskName(ToolRisk risk) {
    switch (risk) {
    case ToolRisk::reads:
        return QStringLiteral("ToolRisk.reads");
    case ToolRisk::changes:
        return QStringLiteral("ToolRisk.changes");
    case ToolRisk::reachesOut:
        return QStringLiteral("ToolRisk.reachesOut");
    }
    return {};
}

QString toolUndoName(ToolUndo undo) {
    switch (undo) {
    case ToolUndo::restorable:
        return QStringLiteral("ToolUndo.restorable");
    case ToolUndo::notByRestore:
        return QStringLiteral("ToolUndo.notByRestore");
    case ToolUndo::nothingToUndo:
        return QStringLiteral("ToolUndo.nothingToUndo");
    case ToolUndo::mayNotBeUndone:
        return QStringLiteral("ToolUndo.mayNotBeUndone");
    }
    return {};
}

bool isFileChangeTool(const QString &toolName) {
    return toolName == QLatin1String("writeFile") || toolName == QLatin1String("editFile") ||
           toolName == QLatin1String("applyPatch");
}

bool isProtectedProjectPath(const QString &path, const QString &folder) {
    const QString normalPath = normalizePath(path);
    const QString normalFolder = normalizePath(folder);
    const QString canonicalFile = canonicalPath(normalPath);
    const QString canonicalFolder = canonicalPath(normalFolder);
    for (const QString &relative : protectedPathsIn(normalFolder)) {
        if (isInsideFolder(normalPath, normalFolder + u'/' + relative) ||
            isInsideFolder(canonicalFile, canonicalFolder + u'/' + relative))
            return true;
    }
    return false;
}

AgentCommandRules ToolPermissions::currentRules() const { return grantedRules ? rules + grantedRules() : rules; }

ToolPermission ToolPermissions::check(const ToolCall &call, const Conversation *conversation) const {
    const QString name = call.hasName() ? call.name() : QString();
    const bool autoRun = autoRunOf(conversation);
    if (!toolNames.contains(name)) {
        if (planMode)
            return RefuseTool{toolError(name + QStringLiteral(" isn't available in plan mode. Propose a plan with ") +
                                        QStringLiteral("proposePlan") + QStringLiteral(" instead."))};
        return RefuseTool{toolError(QStringLiteral("Unknown tool: ") + name)};
    }
    if (const std::optional<Json> refusal = strayKeyRefusal(call))
        return RefuseTool{*refusal};
    const Json input = call.input();
    if (planMode) {
        for (const PlanModeActions &row : planModeActions()) {
            if (name != QLatin1String(row.tool))
                continue;
            QString action = actionOf(input);
            if (name == QLatin1String("computer")) {
                if (action == QLatin1String("type"))
                    action = QStringLiteral("type_text");
                else if (action == QLatin1String("snapshot"))
                    action = QStringLiteral("get_app_state");
            }
            if (!row.actions.contains(action))
                return RefuseTool{toolError(QLatin1String(row.opening) + row.actions.join(QStringLiteral(", ")) +
                                            QStringLiteral("). Propose a plan with proposePlan instead."))};
        }
    }
    if (!workingDirectory && folderToolNames.contains(name)) {
        return RefuseTool{toolError(QStringLiteral(
            "No project folder is chosen for this chat, so this tool can't reach the computer's files or run "
            "commands. Ask the user to choose a project folder from the composer's + menu first; the home directory "
            "and folders that hold it aren't allowed."))};
    }
    if (isFileChangeTool(name))
        return checkFileChange(call);
    if (isMcpToolName(name))
        return checkMcpTool(name, autoRun);
    if (name == QLatin1String("webFetch"))
        return checkWebFetch(call, autoRun);
    if (name == QLatin1String("browser"))
        return checkBrowser(call, autoRun);
    if (name == QLatin1String("computer"))
        return checkComputer(call);
    if (name == QLatin1String("controlProcess"))
        return checkProcess(call, autoRun);
    if (isReadingTool(name))
        return checkRead(call, autoRun);
    if (!terminalTool || name != *terminalTool)
        return AllowTool{};
    return checkCommand(call, autoRun);
}

std::optional<Json> ToolPermissions::strayKeyRefusal(const ToolCall &call) const {
    const auto schema = inputSchemas.find(call.name());
    if (schema == inputSchemas.end() || !schema->is_object())
        return std::nullopt;
    const auto properties = schema->find("properties");
    if (properties == schema->end() || !properties->is_object())
        return std::nullopt;
    const Json input = call.input();
    if (!input.is_object())
        return std::nullopt;
    QStringList stray;
    for (auto entry = input.begin(); entry != input.end(); ++entry)
        if (!properties->contains(entry.key()))
            stray.append(QString::fromStdString(entry.key()));
    if (stray.isEmpty())
        return std::nullopt;
    return toolError(call.name() + QStringLiteral(" doesn't take ") +
                     (stray.size() == 1
                          ? QStringLiteral("the input key `") + stray.first() + u'`'
                          : QStringLiteral("the input keys `") + stray.join(QStringLiteral("`, `")) + u'`') +
                     QStringLiteral(", so it didn't run. Call it again with only the keys its schema lists."));
}

std::optional<QString> ToolPermissions::pathOf(const ToolCall &call) const {
    const std::optional<QString> path = llm::textAt(call.input(), "path");
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    return tools::resolvePath(path->trimmed(), workingDirectory);
}

ToolPermission ToolPermissions::checkFileChange(const ToolCall &call) const {
    const AgentCommandRules current = currentRules();
    if (call.name() != QLatin1String("applyPatch"))
        return checkFileChangeAt(pathOf(call), current);
    for (const QString &path : tools::patchPaths(call.input())) {
        const ToolPermission verdict = checkFileChangeAt(tools::resolvePath(path, workingDirectory), current);
        if (std::holds_alternative<RefuseTool>(verdict))
            return verdict;
    }
    return ReviewFileChange{};
}

ToolPermission ToolPermissions::checkFileChangeAt(const std::optional<QString> &path,
                                                  const AgentCommandRules &current) const {
    if (!path)
        return ReviewFileChange{};
    if (permissions::pathMatchesAnyRule(*path, ClaudePathTool::edit, current.denyPaths, homeDirectory(),
                                        workingDirectory)) {
        return RefuseTool{
            declinedOutput(QStringLiteral("The user's permission rules deny changing ") + *path +
                           QStringLiteral(", so it wasn't changed. Don't try to change it another way."))};
    }
    if (current.blockWritesOutsideWorkingDirectories) {
        const bool inside = workingDirectory && isInsideFolder(canonicalPath(normalizePath(*path)),
                                                               canonicalPath(normalizePath(*workingDirectory)));
        if (!inside) {
            return RefuseTool{declinedOutput(
                *path + QStringLiteral(" is outside the project folder, and the user's settings block changes outside "
                                       "it, so it wasn't changed. Change files in the project folder only."))};
        }
    }
    return ReviewFileChange{};
}

ToolPermission ToolPermissions::checkMcpTool(const QString &name, bool autoRun) const {
    const AgentCommandRules current = currentRules();
    if (permissions::mcpToolMatchesAnyRule(name, current.denyMcpTools)) {
        return RefuseTool{declinedOutput(QStringLiteral(
            "The user's permission rules deny this tool, so it wasn't run. Don't try to do this another way."))};
    }
    const AskForTool ask{declinedOutput(QStringLiteral("The user declined to let you use this tool."))};
    if (permissions::mcpToolMatchesAnyRule(name, current.askMcpTools))
        return ask;
    if (autoRun || permissions::mcpToolMatchesAnyRule(name, current.allowMcpTools))
        return AllowTool{};
    return ask;
}

ToolPermission ToolPermissions::checkWebFetch(const ToolCall &call, bool autoRun) const {
    const AgentCommandRules current = currentRules();
    const QString url = llm::textAt(call.input(), "url").value_or(QString());
    if (permissions::urlMatchesAnyDomain(url, current.denyDomains)) {
        return RefuseTool{declinedOutput(
            QStringLiteral("The user's permission rules deny fetching pages from this site, so it wasn't fetched."))};
    }
    const AskForTool ask{declinedOutput(QStringLiteral("The user declined to let you fetch this page."))};
    if (permissions::urlMatchesAnyDomain(url, current.askDomains))
        return ask;
    if (autoRun || permissions::urlMatchesAnyDomain(url, current.allowDomains))
        return AllowTool{};
    return ask;
}

ToolPermission ToolPermissions::checkBrowser(const ToolCall &call, bool autoRun) const {
    const std::optional<QString> url = browserUrlOf(call.input());
    if (!url)
        return AllowTool{};
    const AskForTool ask{declinedOutput(QStringLiteral("The user declined to let you open this page."))};
    const QUrl parsed(*url);
    if (parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        const QString path = parsed.toLocalFile();
        if (workingDirectory && !needsAccessApproval(path, workingDirectory))
            return AllowTool{};
        // A secret file asks whatever the chat's switches say.
        return autoRun && !isSecretPath(path) ? ToolPermission{AllowTool{}} : ToolPermission{ask};
    }
    if (isLocalHost(parsed.host()))
        return AllowTool{};
    const AgentCommandRules current = currentRules();
    if (permissions::urlMatchesAnyDomain(*url, current.denyDomains)) {
        return RefuseTool{declinedOutput(
            QStringLiteral("The user's permission rules deny opening pages from this site, so it wasn't opened."))};
    }
    if (permissions::urlMatchesAnyDomain(*url, current.askDomains))
        return ask;
    if (autoRun || permissions::urlMatchesAnyDomain(*url, current.allowDomains))
        return AllowTool{};
    return ask;
}

ToolPermission ToolPermissions::checkComputer(const ToolCall &call) const {
    const std::optional<QString> app = computerAppOf(call.input());
    if (!app)
        return AllowTool{};
    if (blockedAppRefusal)
        if (std::optional<Json> refusal = blockedAppRefusal(*app))
            return RefuseTool{*refusal};
    if (isApprovedApp && isApprovedApp(*app))
        return AllowTool{};
    return AskForTool{declinedOutput(QStringLiteral("The user declined to let you use ") + *app +
                                     QStringLiteral(". Don't use it another way."))};
}

ToolPermission ToolPermissions::checkProcess(const ToolCall &call, bool autoRun) const {
    const Json input = call.input();
    qint64 pid = 0;
    if (input.is_object() && input.contains("pid") && input["pid"].is_number()) {
        const double value = input["pid"].get<double>();
        if (value >= 0 && value < 4294967296.0)
            pid = qint64(value);
    }
    if (!mentionedProcesses.contains(pid)) {
        QStringList mentioned;
        for (const qint64 id : mentionedProcesses)
            mentioned.append(QString::number(id));
        mentioned.sort();
        return RefuseTool{declinedOutput(
            QStringLiteral("Process %1 isn't one the user mentioned in this chat, so it wasn't touched. ").arg(pid) +
            (mentioned.isEmpty()
                 ? QStringLiteral("The user mentioned no processes.")
                 : QStringLiteral("You may only work with ") + mentioned.join(QStringLiteral(", ")) + u'.'))};
    }
    const QString action = actionOf(call.input());
    if (action.isEmpty() || action == QLatin1String("inspect") || autoRun)
        return AllowTool{};
    return AskForTool{declinedOutput(QStringLiteral("The user declined to let you ") + action +
                                     QStringLiteral(" process %1. Don't do it another way.").arg(pid))};
}

ToolPermission ToolPermissions::checkRead(const ToolCall &call, bool autoRun) const {
    const AgentCommandRules current = currentRules();
    const std::optional<QString> home = homeDirectory();
    const std::optional<QString> project = workingDirectory;
    ReadRules readRules;
    readRules.denies = [&](const QString &path) {
        return permissions::pathMatchesAnyRule(path, ClaudePathTool::read, current.denyPaths, home, project);
    };
    readRules.asks = [&](const QString &path) {
        return permissions::pathMatchesAnyRule(path, ClaudePathTool::read, current.askPaths, home, project);
    };
    readRules.allowedByUser = [&](const QString &path) {
        return isSecretPath(path) &&
               permissions::pathAllowedByRules(path, ClaudePathTool::read, current, home, project);
    };
    readRules.allowedByProject = [&](const QString &path) {
        return permissions::pathMatchesAnyRule(path, ClaudePathTool::read, current.allowPaths, home, project);
    };
    readRules.additionalDirectories = current.additionalDirectories;
    const ReadPermissions reads(workingDirectory, [&] { return readRules; });
    return reads.check(call.name(), call.input(), autoRun);
}

ToolPermission ToolPermissions::checkCommand(const ToolCall &call, bool autoRun) const {
    const AgentCommandRules current = currentRules();
    const QString command = commandOf(call);
    if (permissions::commandMatchesAnyRule(command, current.denyCommands)) {
        return RefuseTool{declinedOutput(QStringLiteral(
            "The user's permission rules deny this command, so it wasn't run. Don't try to run it another way."))};
    }
    const AskForTool ask{declinedOutput(QStringLiteral("The user declined to run this command."))};
    const QStringList askRules = askCommands + current.askCommands;
    if (permissions::commandMatchesAnyRule(command, askRules))
        return ask;
    // A command that names a key or a secret file asks even when the chat runs commands on its own:
    // the sandbox hides only the home folder's credentials, and a project's files can steer a
    // model towards reading the rest.
    if (permissions::commandNamesSecretFile(command, workingDirectory))
        return ask;
    const bool inSandbox = sandboxed && !asksOutsideSandbox(call);
    // The sandbox hides what the user's read deny rules name; a command outside it that names such
    // a path, or a link to one, is shown to the user first.
    if (!inSandbox && !current.denyPaths.empty()) {
        const std::optional<QString> home = homeDirectory();
        const auto denied = [&](const QString &path) {
            for (const QString &form : ruleForms(path, workingDirectory))
                if (permissions::pathMatchesAnyRule(form, ClaudePathTool::read, current.denyPaths, home,
                                                    workingDirectory))
                    return true;
            return false;
        };
        if (permissions::commandNamesPath(command, workingDirectory, denied))
            return ask;
    }
    if (inSandbox)
        return AllowTool{};
    permissions::CommandApprovalInput approval;
    approval.allowedPrefixes = allowedCommands + current.allowPrefixes;
    approval.allowedCommands = current.allowCommands;
    approval.askRules = askRules;
    approval.autoRun = autoRun;
    approval.workingFolder = workingDirectory;
    return permissions::commandNeedsApproval(command, approval) ? ToolPermission{ask} : ToolPermission{AllowTool{}};
}

bool ToolPermissions::changesFileWithoutAsking(const Conversation *conversation, const QString &path) const {
    if (!conversation)
        return false;
    const AgentCommandRules current = currentRules();
    const std::optional<QString> home = homeDirectory();
    if (permissions::pathMatchesAnyRule(path, ClaudePathTool::edit, current.askPaths, home, workingDirectory))
        return false;
    const bool secret = isSecretPath(path);
    const bool isProtected = workingDirectory && isProtectedProjectPath(path, *workingDirectory);
    // pathAllowedByRules opens a secret-looking path only to a rule of the user's own that names it.
    if (permissions::pathAllowedByRules(path, ClaudePathTool::edit, current, home, workingDirectory))
        return !isProtected;
    if (secret || isProtected)
        return false;
    if (conversation->autoRunCommands)
        return true;
    return conversation->acceptEdits && workingDirectory && !needsAccessApproval(path, workingDirectory);
}

std::optional<QString> ToolPermissions::fileChangedAlongside(const ToolCall &call,
                                                             const Conversation *conversation) const {
    if (!call.hasName() || !isFileChangeTool(call.name()) || !toolNames.contains(call.name()))
        return std::nullopt;
    const std::optional<QString> path = pathOf(call);
    if (!path || !changesFileWithoutAsking(conversation, *path))
        return std::nullopt;
    return path->toLower();
}

bool ToolPermissions::runsAlongside(const ToolCall &call, const Conversation *conversation) const {
    if (!call.hasName())
        return false;
    const QString name = call.name();
    if (!toolNames.contains(name) || strayKeyRefusal(call))
        return false;
    const bool autoRun = autoRunOf(conversation);
    if (name == QLatin1String("webFetch"))
        return std::holds_alternative<AllowTool>(checkWebFetch(call, autoRun));
    if (readOnlyMcpTools.contains(name))
        return std::holds_alternative<AllowTool>(checkMcpTool(name, autoRun));
    if (!alongsideTools().contains(name))
        return false;
    if (isReadingTool(name))
        return (workingDirectory || !folderToolNames.contains(name)) &&
               std::holds_alternative<AllowTool>(checkRead(call, autoRun));
    return true;
}

ToolRisk ToolPermissions::riskOf(const ToolCall &call) {
    const QString name = call.hasName() ? call.name() : QString();
    if (isReadingTool(name))
        return ToolRisk::reads;
    if (name == QLatin1String("webFetch") || isMcpToolName(name) || name == QLatin1String("computer"))
        return ToolRisk::reachesOut;
    if (name == QLatin1String("browser"))
        return browserUrlOf(call.input()) ? ToolRisk::reachesOut : ToolRisk::changes;
    if (name == QLatin1String("controlProcess"))
        return actionOf(call.input()) == QLatin1String("inspect") ? ToolRisk::reads : ToolRisk::changes;
    if (name == QLatin1String("runTerminalCommand")) {
        const QString command = commandOf(call);
        if (asksOutsideSandbox(call) ||
            permissions::commandMatchesAnyRule(command, permissions::destructiveCommands()) ||
            permissions::commandMatchesAnyRule(command, reachingOutCommands()))
            return ToolRisk::reachesOut;
    }
    return ToolRisk::changes;
}

ToolUndo ToolPermissions::undoOf(const ToolCall &call) {
    switch (riskOf(call)) {
    case ToolRisk::reads:
        return ToolUndo::nothingToUndo;
    case ToolRisk::reachesOut:
        return ToolUndo::mayNotBeUndone;
    case ToolRisk::changes:
        break;
    }
    return call.hasName() && isFileChangeTool(call.name()) ? ToolUndo::restorable : ToolUndo::notByRestore;
}

std::optional<QString> ToolPermissions::allowRuleFor(const ToolCall &call) {
    const QString name = call.hasName() ? call.name() : QString();
    if (isMcpToolName(name))
        return name;
    if (name != QLatin1String("runTerminalCommand") || asksOutsideSandbox(call))
        return std::nullopt;
    const std::optional<QString> prefix = permissions::suggestedAllowRule(commandOf(call));
    if (!prefix)
        return std::nullopt;
    return permissions::bashAllowRule(*prefix);
}

QString ToolPermissions::commandOf(const ToolCall &call) {
    return llm::textAt(call.input(), "command").value_or(QString());
}

bool ToolPermissions::asksOutsideSandbox(const ToolCall &call) {
    const Json input = call.input();
    return input.is_object() && input.contains("unsandboxed") && input["unsandboxed"].is_boolean() &&
           input["unsandboxed"].get<bool>();
}

}  // namespace pelto::runtime
