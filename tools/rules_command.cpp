// `pelto-tools rules DIR [-- COMMAND...]`: the permission rules a reply in DIR works with (the
// user's from HOME, Codex rules, the project's settings and ignore files), one rule a line as
// "<kind><TAB><rule>", the project entries still waiting for approval as
// "held<TAB><file><TAB><key><TAB><entry>", and then for each COMMAND "allow", "ask" or "deny", a
// tab and the command, as a reply without auto-run decides it outside the sandbox. Files or parts
// of files that were left out are named on standard error, one sentence each.
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "agent/permissions/agent_rules_loader.h"
#include "agent/permissions/project_rule_approvals.h"
#include "agent/permissions/terminal_command_verdict.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/storage/preferences.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

using namespace pelto::permissions;

int run(const QStringList &arguments);

const Subcommand rules{"rules", "DIR [-- COMMAND...]",
                       "print the merged permission rules of DIR and what a reply decides for each COMMAND", &run};

QSet<QString> approvedFor(const QString &project) {
    try {
        return ProjectRuleApprovals(preferencesProvider()).approved(project);
    } catch (const std::exception &) {
        // Without a data folder nothing has been approved.
        return {};
    }
}

void addLines(QString &out, const char *kind, const QStringList &entries) {
    for (const QString &entry : entries)
        out += QLatin1String(kind) + u'\t' + entry + u'\n';
}

void addLines(QString &out, const char *kind, const std::vector<ClaudePathRule> &entries) {
    for (const ClaudePathRule &entry : entries)
        out += QLatin1String(kind) + u'\t' + entry.toString() + u'\n';
}

QString ruleLines(const LoadedAgentRules &loaded) {
    const AgentCommandRules &r = loaded.rules;
    QString out;
    addLines(out, "allow prefix", r.allowPrefixes);
    addLines(out, "allow command", r.allowCommands);
    addLines(out, "ask command", r.askCommands);
    addLines(out, "deny command", r.denyCommands);
    addLines(out, "allow mcp", r.allowMcpTools);
    addLines(out, "ask mcp", r.askMcpTools);
    addLines(out, "deny mcp", r.denyMcpTools);
    addLines(out, "allow path", r.allowPaths);
    addLines(out, "ask path", r.askPaths);
    addLines(out, "deny path", r.denyPaths);
    addLines(out, "allow domain", r.allowDomains);
    addLines(out, "ask domain", r.askDomains);
    addLines(out, "deny domain", r.denyDomains);
    addLines(out, "additional directory", r.additionalDirectories);
    if (r.blockWritesOutsideWorkingDirectories)
        out += QStringLiteral("block writes outside\ttrue\n");
    for (const HeldProjectRule &held : loaded.held)
        out += QStringLiteral("held\t") + held.file + u'\t' + held.key + u'\t' + held.entry + u'\n';
    return out;
}

int run(const QStringList &arguments) {
    const qsizetype dash = arguments.indexOf(QStringLiteral("--"));
    if (arguments.isEmpty() || (dash < 0 && arguments.size() != 1) || (dash >= 0 && dash != 1))
        return usageError(rules);
    const QString folder = normalizePath(QDir(arguments.first()).absolutePath());
    if (!QFileInfo(folder).isDir())
        throw AppError(arguments.first() + QStringLiteral(" isn't a folder."));
    const QString home = homeDirectory();
    // The problems are printed below; the app log would print them a second time.
    replaceAppLog([](const QString &) {});
    const LoadedAgentRules loaded =
        readAgentCommandRules(folder, home.isEmpty() ? std::nullopt : std::optional(home), approvedFor(folder));
    replaceAppLog({});
    for (const RuleFileProblem &problem : loaded.problems)
        std::fprintf(stderr, "%s\n", problem.sentence().toUtf8().constData());
    QString out = ruleLines(loaded);
    const AiSettings settings;
    for (qsizetype i = dash + 1; dash >= 0 && i < arguments.size(); ++i) {
        const CommandVerdict verdict = terminalCommandVerdict(arguments[i], loaded.rules, settings, false, folder);
        out += commandVerdictName(verdict) + u'\t' + arguments[i] + u'\n';
    }
    writeOutput(out.toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration(rules);

}  // namespace pelto::tools_program
