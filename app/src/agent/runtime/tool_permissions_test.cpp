// Per-call verdicts of one reply over a real project folder: the chat's switches, the rules of
// other agents and the user's own, secret and protected paths, links that lead out of the project,
// and keys a tool does not declare.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/runtime/tool_permissions.h"
#include "testing/test_environment.h"

using namespace pelto;
using namespace pelto::runtime;
using permissions::ClaudePathRule;
using permissions::ClaudePathTool;

namespace {

ToolCall callOf(const QString &name, const Json &input) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", "c1"}, {"name", name}, {"input", input}}}};
    return call;
}

enum Switch : unsigned {
    none = 0,
    autoRun = 1,
    acceptEdits = 2,
    planMode = 4,
    sandboxed = 8,
    noFolder = 16,
    userAllowsEnv = 32,     // the user's own settings allow reading and editing the project's .env
    projectAllowsAll = 64,  // the project's settings allow reading and editing everything
    denyRm = 128,
    denyLocked = 256,       // the rules deny changes under locked/
    denySecretsRead = 512,  // the rules deny reading under secrets/, which notes/ links to
};

struct Row {
    const char *label;
    QString tool;
    Json input;
    unsigned switches;
    QString expected;  // allow, ask, refuse, review (a change the user reviews), accept (one that needs none)
    QString errorPart = {};
};

class ToolPermissionsTest : public ::testing::Test {
protected:
    ToolPermissionsTest() {
        project = env.root() + QStringLiteral("/proj");
        outside = env.root() + QStringLiteral("/outside");
        QDir().mkpath(project + QStringLiteral("/.git/hooks"));
        QDir().mkpath(project + QStringLiteral("/.Git/hooks"));
        QDir().mkpath(outside);
        env.writeFile(QStringLiteral("proj/a.txt"), "a\n");
        env.writeFile(QStringLiteral("proj/.env"), "KEY=1\n");
        env.writeFile(QStringLiteral("outside/notes.txt"), "n\n");
        QFile::link(outside, project + QStringLiteral("/link"));
        env.writeFile(QStringLiteral("proj/secrets/db.txt"), "password\n");
        QFile::link(QStringLiteral("secrets"), project + QStringLiteral("/notes"));
    }

    ToolPermissions permissionsFor(unsigned switches) const {
        ToolPermissions p;
        p.toolNames = {"readFile", "grep",    "writeFile", "editFile",       "applyPatch",    "runTerminalCommand",
                       "webFetch", "browser", "explore",   "controlProcess", "mcp__srv__get", "use_skill"};
        p.folderToolNames = {"readFile", "grep", "writeFile", "editFile", "applyPatch", "runTerminalCommand"};
        p.terminalTool = QStringLiteral("runTerminalCommand");
        if (!(switches & noFolder))
            p.workingDirectory = project;
        p.inputSchemas.insert(
            QStringLiteral("writeFile"),
            Json{{"type", "object"}, {"properties", {{"path", Json::object()}, {"content", Json::object()}}}});
        if (switches & planMode) {
            p.planMode = true;
            for (const char *name : {"writeFile", "editFile", "applyPatch", "runTerminalCommand"})
                p.toolNames.remove(QString::fromLatin1(name));
        }
        p.sandboxed = switches & sandboxed;
        if (switches & userAllowsEnv) {
            for (ClaudePathTool tool : {ClaudePathTool::read, ClaudePathTool::edit}) {
                const ClaudePathRule rule{tool, QStringLiteral("/") + project + QStringLiteral("/.env")};
                p.rules.allowPaths.push_back(rule);
                p.rules.ownAllowPaths.push_back(rule);
            }
        }
        if (switches & projectAllowsAll) {
            p.rules.allowPaths.push_back(ClaudePathRule{ClaudePathTool::read, QStringLiteral("**")});
            p.rules.allowPaths.push_back(ClaudePathRule{ClaudePathTool::edit, QStringLiteral("**")});
        }
        if (switches & denyLocked)
            p.rules.denyPaths.push_back(ClaudePathRule{ClaudePathTool::edit, QStringLiteral("locked/**")});
        if (switches & denySecretsRead)
            p.rules.denyPaths.push_back(ClaudePathRule{ClaudePathTool::read, QStringLiteral("./secrets/**")});
        if (switches & denyRm)
            p.rules.denyCommands.append(QStringLiteral("rm"));
        p.mentionedProcesses = {7};
        return p;
    }

    static Conversation chatFor(unsigned switches) {
        Conversation chat;
        chat.autoRunCommands = switches & autoRun;
        chat.acceptEdits = switches & acceptEdits;
        return chat;
    }

    QString verdictOf(const Row &row, QString *error) const {
        const ToolPermissions p = permissionsFor(row.switches);
        const Conversation chat = chatFor(row.switches);
        const ToolCall call = callOf(row.tool, row.input);
        const ToolPermission verdict = p.check(call, &chat);
        if (const auto *refused = std::get_if<RefuseTool>(&verdict)) {
            *error = refused->output.value("error", Json("")).get<QString>();
            return QStringLiteral("refuse");
        }
        if (std::holds_alternative<AskForTool>(verdict))
            return QStringLiteral("ask");
        if (std::holds_alternative<AllowTool>(verdict))
            return QStringLiteral("allow");
        const QString path = row.input.value("path", Json("")).get<QString>();
        return p.changesFileWithoutAsking(&chat, path) ? QStringLiteral("accept") : QStringLiteral("review");
    }

    testing_support::TestEnvironment env;
    QString project;
    QString outside;
};

}  // namespace

TEST_F(ToolPermissionsTest, VerdictsFollowTheSwitchesRulesAndPaths) {
    const QString a = project + QStringLiteral("/a.txt");
    const QString env_ = project + QStringLiteral("/.env");
    const QString notes = outside + QStringLiteral("/notes.txt");
    const QString hook = project + QStringLiteral("/.git/hooks/pre-commit");
    const QString upperHook = project + QStringLiteral("/.Git/hooks/pre-commit");
    const QString claude = project + QStringLiteral("/.claude/settings.json");
    const QString throughLink = project + QStringLiteral("/link/notes.txt");
    const QString upperProject = env.root() + QStringLiteral("/PROJ/a.txt");
    const std::vector<Row> rows = {
        {"read inside", "readFile", Json{{"path", a}}, none, "allow"},
        {"read outside asks", "readFile", Json{{"path", notes}}, none, "ask"},
        {"read outside under auto-run", "readFile", Json{{"path", notes}}, autoRun, "allow"},
        {"read through a link out of the project", "readFile", Json{{"path", throughLink}}, none, "ask"},
        {"read a secret under auto-run", "readFile", Json{{"path", env_}}, autoRun, "ask"},
        {"a project's broad allow rule never opens a secret", "readFile", Json{{"path", env_}},
         autoRun | projectAllowsAll, "ask"},
        {"the user's own rule naming the secret", "readFile", Json{{"path", env_}}, userAllowsEnv, "allow"},
        {"a read deny rule", "readFile", Json{{"path", project + "/secrets/db.txt"}}, autoRun | denySecretsRead,
         "refuse", "deny reading"},
        {"a read deny rule holds through a link", "readFile", Json{{"path", project + "/notes/db.txt"}},
         autoRun | denySecretsRead, "refuse", "deny reading " + project + "/notes/db.txt"},
        {"reads need a folder", "readFile", Json{{"path", a}}, noFolder, "refuse", "No project folder is chosen"},
        {"plain change", "writeFile", Json{{"path", a}, {"content", "b"}}, none, "review"},
        {"accept edits", "writeFile", Json{{"path", a}, {"content", "b"}}, acceptEdits, "accept"},
        {"auto-run", "editFile", Json{{"path", a}}, autoRun, "accept"},
        {"accept edits stops at a link out of the project", "writeFile", Json{{"path", throughLink}, {"content", "b"}},
         acceptEdits, "review"},
        {"a path differing only in letter case is not the project", "writeFile",
         Json{{"path", upperProject}, {"content", "b"}}, acceptEdits, "review"},
        {"git hooks ask under auto-run", "writeFile", Json{{"path", hook}, {"content", "b"}}, autoRun, "review"},
        {"agents' settings ask under accept edits", "editFile", Json{{"path", claude}}, acceptEdits, "review"},
        {"protection compares letter case as the disk does", "editFile", Json{{"path", upperHook}}, acceptEdits,
         "accept"},
        {"a project allow rule never accepts a protected file", "editFile", Json{{"path", hook}}, projectAllowsAll,
         "review"},
        {"a secret asks under auto-run", "writeFile", Json{{"path", env_}, {"content", "b"}}, autoRun, "review"},
        {"the user's own rule accepts the secret it names", "editFile", Json{{"path", env_}}, userAllowsEnv, "accept"},
        {"a patch is reviewed", "applyPatch",
         Json{{"patch", "*** Begin Patch\n*** Add File: free.txt\n+x\n*** End Patch"}}, denyLocked, "review"},
        {"a patch with one denied path is refused whole", "applyPatch",
         Json{{"patch", "*** Begin Patch\n*** Add File: free.txt\n+x\n*** Add File: locked/x.txt\n+y\n*** End Patch"}},
         autoRun | denyLocked, "refuse", "The user's permission rules deny changing " + project + "/locked/x.txt"},
        {"a stray key is refused before review", "writeFile",
         Json{{"path", a}, {"content", "b"}, {"command", "rm -rf /"}}, autoRun, "refuse", "input key `command`"},
        {"plan mode leaves changes out", "writeFile", Json{{"path", a}, {"content", "b"}}, planMode, "refuse",
         "writeFile isn't available in plan mode. Propose a plan with proposePlan instead."},
        {"unknown tool", "launchRocket", Json::object(), autoRun, "refuse", "Unknown tool: launchRocket"},
        {"a command asks", "runTerminalCommand", Json{{"command", "make"}}, none, "ask"},
        {"auto-run runs it", "runTerminalCommand", Json{{"command", "make"}}, autoRun, "allow"},
        {"a command naming a secret asks under auto-run", "runTerminalCommand", Json{{"command", "cat .env"}}, autoRun,
         "ask"},
        {"and in the sandbox", "runTerminalCommand", Json{{"command", "cat .env"}}, autoRun | sandboxed, "ask"},
        {"the sandbox runs ordinary commands", "runTerminalCommand", Json{{"command", "make"}}, sandboxed, "allow"},
        {"outside the sandbox the full test applies", "runTerminalCommand",
         Json{{"command", "make"}, {"unsandboxed", true}}, sandboxed, "ask"},
        {"a command outside the sandbox naming a denied read asks", "runTerminalCommand",
         Json{{"command", "cat secrets/db.txt"}}, autoRun | denySecretsRead, "ask"},
        {"or naming a link to it", "runTerminalCommand", Json{{"command", "head -n1 notes/db.txt"}},
         autoRun | denySecretsRead, "ask"},
        {"the sandbox hides it, so there it runs", "runTerminalCommand", Json{{"command", "cat notes/db.txt"}},
         autoRun | sandboxed | denySecretsRead, "allow"},
        {"unless it asks to run outside", "runTerminalCommand",
         Json{{"command", "cat notes/db.txt"}, {"unsandboxed", true}}, autoRun | sandboxed | denySecretsRead, "ask"},
        {"a deny rule wins over auto-run", "runTerminalCommand", Json{{"command", "rm -rf build"}}, autoRun | denyRm,
         "refuse", "deny this command"},
        {"a page asks", "webFetch", Json{{"url", "https://example.com/"}}, none, "ask"},
        {"a page under auto-run", "webFetch", Json{{"url", "https://example.com/"}}, autoRun, "allow"},
        {"a local page", "browser", Json{{"action", "open"}, {"url", "http://localhost:8080/"}}, none, "allow"},
        {"a secret file page asks under auto-run", "browser",
         Json{{"action", "open"}, {"url", QStringLiteral("file://") + env_}}, autoRun, "ask"},
        {"a process the user did not mention", "controlProcess", Json{{"pid", 9}, {"action", "kill"}}, autoRun,
         "refuse", "Process 9 isn't one the user mentioned"},
        {"inspecting a mentioned process", "controlProcess", Json{{"pid", 7}, {"action", "inspect"}}, none, "allow"},
        {"an MCP tool asks", "mcp__srv__get", Json::object(), none, "ask"},
        {"other tools run", "explore", Json{{"task", "look"}}, none, "allow"},
    };
    for (const Row &row : rows) {
        QString error;
        EXPECT_EQ(verdictOf(row, &error), row.expected) << row.label;
        if (!row.errorPart.isEmpty()) {
            EXPECT_TRUE(error.contains(row.errorPart)) << row.label << ": " << error.toStdString();
        }
    }
}

TEST_F(ToolPermissionsTest, BatchesTakeOnlyCallsThatNeedNoQuestion) {
    const ToolPermissions p = permissionsFor(acceptEdits);
    const Conversation chat = chatFor(acceptEdits);
    EXPECT_TRUE(p.runsAlongside(callOf("readFile", Json{{"path", project + "/a.txt"}}), &chat));
    EXPECT_FALSE(p.runsAlongside(callOf("readFile", Json{{"path", outside + "/notes.txt"}}), &chat));
    EXPECT_FALSE(p.runsAlongside(callOf("runTerminalCommand", Json{{"command", "ls"}}), &chat));
    EXPECT_EQ(p.fileChangedAlongside(callOf("editFile", Json{{"path", project + "/A.txt"}}), &chat),
              (project + "/A.txt").toLower());
    EXPECT_FALSE(p.fileChangedAlongside(callOf("applyPatch", Json{{"patch", "*** Begin Patch"}}), &chat));
    EXPECT_FALSE(p.fileChangedAlongside(callOf("editFile", Json{{"path", project + "/.git/hooks/x"}}), &chat));
}

TEST(ToolPermissionLabels, RiskUndoAndTheOfferedRule) {
    struct LabelRow {
        QString tool;
        Json input;
        ToolRisk risk;
        ToolUndo undo;
        std::optional<QString> rule;
    };
    const std::vector<LabelRow> rows = {
        {"readFile", Json{{"path", "a"}}, ToolRisk::reads, ToolUndo::nothingToUndo, std::nullopt},
        {"editFile", Json{{"path", "a"}}, ToolRisk::changes, ToolUndo::restorable, std::nullopt},
        {"runTerminalCommand", Json{{"command", "rm -rf build"}}, ToolRisk::reachesOut, ToolUndo::mayNotBeUndone,
         std::nullopt},
        {"runTerminalCommand", Json{{"command", "curl https://example.com"}}, ToolRisk::reachesOut,
         ToolUndo::mayNotBeUndone, QStringLiteral("Bash(curl:*)")},
        {"runTerminalCommand", Json{{"command", "npm run build"}}, ToolRisk::changes, ToolUndo::notByRestore,
         QStringLiteral("Bash(npm run build:*)")},
        {"runTerminalCommand", Json{{"command", "npm run build"}, {"unsandboxed", true}}, ToolRisk::reachesOut,
         ToolUndo::mayNotBeUndone, std::nullopt},
        {"mcp__srv__get", Json::object(), ToolRisk::reachesOut, ToolUndo::mayNotBeUndone,
         QStringLiteral("mcp__srv__get")},
        {"controlProcess", Json{{"pid", 1}, {"action", "inspect"}}, ToolRisk::reads, ToolUndo::nothingToUndo,
         std::nullopt},
        {"browser", Json{{"action", "click"}}, ToolRisk::changes, ToolUndo::notByRestore, std::nullopt},
    };
    for (const LabelRow &row : rows) {
        const ToolCall call = callOf(row.tool, row.input);
        const QString label = row.tool + u' ' + QString::fromStdString(row.input.dump());
        EXPECT_EQ(toolRiskName(ToolPermissions::riskOf(call)), toolRiskName(row.risk)) << label.toStdString();
        EXPECT_EQ(toolUndoName(ToolPermissions::undoOf(call)), toolUndoName(row.undo)) << label.toStdString();
        EXPECT_EQ(ToolPermissions::allowRuleFor(call), row.rule) << label.toStdString();
    }
}
