// Checks before and after an edit with the real checkers: python3, and the TypeScript compiler and
// ESLint that the repository's package.json installs, linked into small fixture projects.
#include "agent/tools/file_diagnostics.h"

#include "agent/runtime/agent_tool.h"
#include "agent/tools/checker_output.h"
#include "agent/tools/file_tool_context.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using pelto::tools::Diagnostic;
using pelto::tools::Diagnostics;
using pelto::tools::FileCheckOptions;
using testing_support::runTask;
using testing_support::TestEnvironment;

// A diagnostic at column 1 that names no other file. With the defaults, error("a") stands at 1:1
// and carries no code, and error("a", "X") differs from it in the code alone.
Diagnostic error(QString message, std::optional<QString> code = std::nullopt, qint64 line = 1) {
    return {"error", line, 1, std::move(message), std::move(code), std::nullopt};
}

// The result keys a one-file edit gets: the file is checked, rewritten, and checked again.
Json editResult(const QString &file, const QByteArray &after, const FileCheckOptions &options) {
    // The file must already exist with its old text, because the first check runs on what is on
    // disk. The new text stays there afterwards, so a second call on the same path takes the
    // result of the first edit as its starting point.
    const pelto::tools::FileChecker checker = [options](QString path) {
        return pelto::tools::checkFile(std::move(path), options);
    };
    // This check has to finish before the file is opened for writing, since Truncate empties it at
    // once.
    const Diagnostics before = runTask(checker(file));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(after);
    // Closing flushes the buffered text. The outside checkers read the file from disk in their own
    // processes and could otherwise see an empty or partial file.
    out.close();
    return runTask(pelto::tools::withNewDiagnostics(Json{{"path", file}}, before, checker, file, std::nullopt));
}

// The list is taken by value, so it lives in the coroutine's own frame and does not depend on the
// caller's copy while the task waits to run.
QCoro::Task<Diagnostics> answer(std::vector<Diagnostic> found) { co_return found; }

// PELTO_TEST_SOURCE_DIR has to be set for the tests that link this folder. When it is unset the
// path becomes /node_modules, and on Unix a link to a missing target is still created, so the
// fault would show only later, as a check without a result.
QString repositoryNodeModules() { return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/node_modules"; }

}  // namespace

// Old and new problems are matched by what they say and not by where they stand, and they are
// matched one for one.
TEST(Diagnostics, OnlyProblemsThatAreNewCount) {
    const Diagnostic unused{"warning", 3, 1, "unused import", "F401", std::nullopt};
    Diagnostic moved = unused;
    moved.line = 9;
    EXPECT_TRUE(pelto::tools::newDiagnostics({unused}, {moved}).empty());
    EXPECT_EQ(pelto::tools::newDiagnostics({unused}, {moved, unused}), std::vector<Diagnostic>{unused});
    // The code is part of what makes a problem the same: "a" with code X is new although a plain
    // "a" was there before, and the plain one is still covered.
    EXPECT_EQ(pelto::tools::newDiagnostics({error("a")}, {error("a", "X"), error("a")}),
              std::vector<Diagnostic>{error("a", "X")});
    EXPECT_EQ(unused.summary(), "3:1 warning: unused import [F401]");
    // A long message is cut to 300 characters followed by an ellipsis. A problem without a code
    // gets no brackets at the end.
    EXPECT_EQ(error(QString(400, u'x')).summary(), "1:1 error: " + QString(300, u'x') + "…");
}

TEST(Diagnostics, CheckerOutputsBecomeDiagnostics) {
    // ESLint's severity 1 becomes a warning and 2 an error, and a null ruleId leaves the code
    // unset. The third message has no line or column, so it is dropped instead of being given an
    // invented position.
    EXPECT_EQ(pelto::tools::eslintDiagnostics(
                  R"([{"messages": [{"severity": 1, "message": "w", "line": 2, "column": 3, "ruleId": "semi"},
                                    {"severity": 2, "message": "e", "line": 4, "column": 5, "ruleId": null},
                                    {"severity": 2, "message": "file-level notice"}]}])"),
              (Diagnostics{
                  {{"warning", 2, 3, "w", "semi", std::nullopt}, {"error", 4, 5, "e", std::nullopt, std::nullopt}}}));
    // For ruff the code decides the severity: an entry whose code is null, here the syntax error,
    // becomes an error, and one with a rule code such as F401 becomes a warning.
    EXPECT_EQ(pelto::tools::ruffDiagnostics(
                  R"([{"message": "syntax", "location": {"row": 1, "column": 2}, "code": null},
                      {"message": "unused", "location": {"row": 3, "column": 4}, "code": "F401"}])"),
              (Diagnostics{{{"error", 1, 2, "syntax", std::nullopt, std::nullopt},
                            {"warning", 3, 4, "unused", "F401", std::nullopt}}}));
    // Output of the wrong form gives no result at all. That differs from an empty list, which says
    // that the check ran and found nothing.
    EXPECT_FALSE(pelto::tools::ruffDiagnostics("not json"));
    EXPECT_FALSE(pelto::tools::eslintDiagnostics(R"({"an": "object"})"));
    // tsc prints paths relative to the folder it ran in, so src/a.ts is joined to /p before it is
    // compared with the wanted file. The error in src/b.ts and the indented continuation line are
    // both left out.
    EXPECT_EQ(pelto::tools::tscDiagnostics("src/a.ts(3,7): error TS2322: Type 'string' is not assignable.\n"
                                           "  continuation line\n"
                                           "src/b.ts(1,1): error TS2304: Cannot find name 'x'.\n",
                                           "/p", "/p/src/a.ts"),
              (std::vector<Diagnostic>{{"error", 3, 7, "Type 'string' is not assignable.", "TS2322", std::nullopt}}));
    // Only the first two colons separate line, column and message, so the colon inside "invalid
    // syntax: here" survives. A line that does not have this form is skipped.
    EXPECT_EQ(
        pelto::tools::pythonSyntaxDiagnostics("4:2:invalid syntax: here\nnoise\n"),
        (std::vector<Diagnostic>{{"error", 4, 2, "SyntaxError: invalid syntax: here", std::nullopt, std::nullopt}}));
}

TEST(Diagnostics, StrictJsonStopsWhereTheParserStopped) {
    const std::vector<Diagnostic> found = pelto::tools::jsonTextDiagnostics("{\n  \"a\": 1,\n}");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].column, 1);
    EXPECT_TRUE(found[0].message.startsWith("Invalid JSON: syntax error")) << found[0].message.toStdString();
    EXPECT_TRUE(pelto::tools::jsonTextDiagnostics("[1, 2]").empty());
    EXPECT_EQ(pelto::tools::jsonTextDiagnostics("").at(0).line, 1);
    // These files are JSON by extension, but their tools accept comments in them. The decision
    // rests on the path alone, as none of these files exists here.
    for (const char *path : {"/p/tsconfig.json", "/p/tsconfig.base.json", "/p/.vscode/settings.json",
                             "/p/.eslintrc.json", "/p/.devcontainer.json"})
        EXPECT_TRUE(pelto::tools::allowsComments(path)) << path;
    EXPECT_FALSE(pelto::tools::allowsComments("/p/package.json"));
}

TEST(Diagnostics, JsonAndPythonEditsReportOnlyWhatTheyBrokeAnew) {
    TestEnvironment env;
    const FileCheckOptions options{env.root(), std::nullopt, std::chrono::seconds(30), true};

    const QString json = env.writeFile("package.json", "{\"name\": \"x\"}\n");
    const Json broken = editResult(json, "{\"name\": \"x\",\n}\n", options);
    ASSERT_TRUE(broken.contains("diagnostics")) << broken.dump();
    ASSERT_EQ(broken["diagnostics"].size(), 1u);
    // The broken text stays on disk and is the "before" of the next edit.
    EXPECT_TRUE(broken["diagnostics"][0].get<QString>().startsWith("2:1 error: Invalid JSON: "));
    // Still broken the same way, one line further down: nothing new.
    EXPECT_FALSE(editResult(json, "\n{\"name\": \"x\",\n}\n", options).contains("diagnostics"));

    // A strict parser would refuse the comment, but the name tsconfig.json allows it.
    const QString comments = env.writeFile("tsconfig.json", "{}\n");
    EXPECT_FALSE(editResult(comments, "{ // a comment\n}\n", options).contains("diagnostics"));

    const QString python = env.writeFile("app/main.py", "def f():\n    return 1\n\nprint(f(\n");
    EXPECT_FALSE(
        editResult(python, "import os\n\ndef f():\n    return 1\n\nprint(f(\n", options).contains("diagnostics"));
    const QString clean = env.writeFile("app/clean.py", "x = 1\n");
    const Json pyBroken = editResult(clean, "x = = 1\n", options);
    // Only the line and the "SyntaxError: " prefix are compared, because the column and the
    // wording come from the installed python3.
    ASSERT_EQ(pyBroken["diagnostics"].size(), 1u) << pyBroken.dump();
    EXPECT_TRUE(pyBroken["diagnostics"][0].get<QString>().startsWith("1:")) << pyBroken.dump();
    EXPECT_TRUE(pyBroken["diagnostics"][0].get<QString>().contains("error: SyntaxError: "));

    const QString markdown = env.writeFile("notes.md", "# x\n");
    // No checker exists for Markdown, so the answer is no result and not an empty list.
    EXPECT_FALSE(runTask(pelto::tools::checkFile(markdown, options)));
}

TEST(Diagnostics, TypeScriptAndEslintFromTheProjectsNodeModules) {
    TestEnvironment env;
    const QString project = env.root() + "/project";
    // The folder must exist before the link is made, because creating a link does not create its
    // parent folders.
    QDir().mkpath(project);
    ASSERT_TRUE(QFile::link(repositoryNodeModules(), project + "/node_modules"));
    // noEmit keeps tsc from writing JavaScript beside the sources, and include makes both files
    // under src part of one compilation, so the error in other.ts really does occur in the run.
    env.writeFile("project/tsconfig.json",
                  R"({"compilerOptions": {"strict": true, "noEmit": true}, "include": ["src"]})");
    // One rule alone is switched on, so the number of ESLint messages follows from the unused
    // variables only.
    env.writeFile("project/eslint.config.mjs", "export default [{rules: {'no-unused-vars': 'error'}}];\n");
    const FileCheckOptions options{project, std::nullopt, std::chrono::seconds(60), true};

    // Two errors already there, and one in another file that is never this file's problem.
    const QString ts =
        env.writeFile("project/src/a.ts", "const a: number = 'x';\nconst b: string = 1;\nexport {a, b};\n");
    env.writeFile("project/src/other.ts", "export const c: number = 'y';\n");
    // After the edit tsc finds errors for a, b and d in this file and for c in other.ts. Those for
    // a and b were there before and c belongs elsewhere, which leaves d.
    const Json result = editResult(
        ts, "const a: number = 'x';\nconst b: string = 1;\nconst d: boolean = 2;\nexport {a, b, d};\n", options);
    ASSERT_TRUE(result.contains("diagnostics")) << result.dump();
    // Column 7 is where the name starts, after the six characters of "const ".
    EXPECT_EQ(result["diagnostics"],
              Json::array({"3:7 error: Type 'number' is not assignable to type 'boolean'. [TS2322]"}));

    // One unused variable is there before the edit. ESLint's message names the variable, so the
    // second one counts as a different problem although it breaks the same rule.
    const QString js = env.writeFile("project/src/b.js", "const unused = 1;\n");
    const Json jsResult = editResult(js, "const unused = 1;\nconst alsoUnused = 2;\n", options);
    ASSERT_TRUE(jsResult.contains("diagnostics")) << jsResult.dump();
    ASSERT_EQ(jsResult["diagnostics"].size(), 1u);
    EXPECT_TRUE(jsResult["diagnostics"][0].get<QString>().startsWith("2:7 error: 'alsoUnused'"));
}

// Checkers installed above the project root are not the project's: none of them runs.
TEST(Diagnostics, NoCheckerIsTakenFromAboveTheProjectRoot) {
    TestEnvironment env;
    // The packages and both configuration files lie in the environment's root, one folder above
    // the project that the first check is given.
    ASSERT_TRUE(QFile::link(repositoryNodeModules(), env.root() + "/node_modules"));
    env.writeFile("tsconfig.json", R"({"include": ["project"]})");
    env.writeFile("eslint.config.mjs", "export default [];\n");
    const QString ts = env.writeFile("project/a.ts", "const a: number = 'x';\n");
    const FileCheckOptions options{env.root() + "/project", std::nullopt, std::chrono::seconds(60), true};
    // The search stops at the project root, so no checker is found and there is no result, even
    // though the file has a type error.
    EXPECT_FALSE(runTask(pelto::tools::checkFile(ts, options)));
    // The same file with the root one folder higher does get a result. This shows that the setup
    // works and that only the root kept the checkers from running above.
    const FileCheckOptions wider{env.root(), std::nullopt, std::chrono::seconds(60), true};
    EXPECT_TRUE(runTask(pelto::tools::checkFile(ts, wider)));
}

TEST(Diagnostics, ResultKeysAreBoundedAndErrorsComeFirst) {
    std::vector<Diagnostic> after;
    for (int i = 0; i < 25; ++i)
        after.push_back({i % 2 ? "error" : "warning", i + 1, 1, QString("p%1").arg(i), std::nullopt, std::nullopt});
    // Thirty errors are spread over f0.ts to f6.ts by i % 7.
    for (int i = 0; i < 30; ++i)
        after.push_back({"error", 1, 1, QString("e%1").arg(i), std::nullopt, QString("/w/f%1.ts").arg(i % 7)});
    // A warning in another file is neither listed nor counted: the closing entry below speaks of
    // 20 more, which is 30 errors less the 10 shown.
    after.push_back({"warning", 1, 1, "elsewhere warning", std::nullopt, QString("/w/f0.ts")});
    const pelto::tools::FileChecker checker = [after](QString) { return answer(after); };
    // The list from before is empty, so each problem the checker answers with is new. The folder
    // /w shortens /w/f0.ts to f0.ts in the entries for other files.
    const Json result = runTask(pelto::tools::withNewDiagnostics(Json{{"path", "/w/x.ts"}}, std::vector<Diagnostic>{},
                                                                 checker, "/w/x.ts", QString("/w")));
    // Twenty problems and one closing entry: 25 less 20 leaves the "5 more".
    ASSERT_EQ(result["diagnostics"].size(), 21u);
    EXPECT_EQ(result["diagnostics"][0], "2:1 error: p1");
    EXPECT_EQ(result["diagnostics"][20], "… and 5 more");
    ASSERT_EQ(result["diagnosticsElsewhere"].size(), 11u);
    EXPECT_EQ(result["diagnosticsElsewhere"][0], "f0.ts:1:1 error: e0");
    EXPECT_EQ(result["diagnosticsElsewhere"][10], "… and 20 more, in 7 files in all");

    // An edit that failed changed nothing, so its result is passed on as it is, although this
    // checker would report plenty.
    const Json failed = runTask(pelto::tools::withNewDiagnostics(Json{{"error", "no"}}, std::vector<Diagnostic>{},
                                                                 checker, "/w/x.ts", std::nullopt));
    EXPECT_EQ(failed, (Json{{"error", "no"}}));
    // Without a result from before the edit there is nothing to compare with, and old problems
    // would pass for new ones. No key is added.
    EXPECT_EQ(runTask(pelto::tools::withNewDiagnostics(Json{{"path", "/w/x.ts"}}, std::nullopt, checker, "/w/x.ts",
                                                       std::nullopt)),
              (Json{{"path", "/w/x.ts"}}));
}

TEST(Diagnostics, AnalyzerAndGofmtLinesBecomeDiagnostics) {
    // The fields are separated by bars, and a bar within a field is written with a backslash
    // before it, so "\|int\|" is read as "|int|". The third field, in lower case, becomes the
    // code, and a carriage return at the end is removed. The INFO line, the line whose number is
    // "two" and the one with too few fields are skipped.
    EXPECT_EQ(
        pelto::tools::dartAnalyzeDiagnostics(
            "ERROR|COMPILE_TIME_ERROR|INVALID_ASSIGNMENT|/p/lib/a.dart|3|7|1|A value of type \\|int\\| here\r\n"
            "WARNING|STATIC_WARNING|UNUSED_IMPORT|/p/lib/a.dart|1|8|9|Unused import.\n"
            "INFO|LINT|PREFER_CONST|/p/lib/a.dart|2|1|4|Prefer const.\n"
            "ERROR|X|Y|/p/lib/a.dart|two|1|1|not a line number\n"
            "ERROR|too|few|fields\n"),
        (std::vector<Diagnostic>{{"error", 3, 7, "A value of type |int| here", "invalid_assignment", std::nullopt},
                                 {"warning", 1, 8, "Unused import.", "unused_import", std::nullopt}}));
    // gofmt's lines have the form path:line:column: message and carry no code. Text that lacks the
    // position is ignored.
    EXPECT_EQ(pelto::tools::gofmtDiagnostics("/p/main.go:3:5: expected ';', found x\n"
                                             "/p/main.go:9:1: expected '}', found 'EOF'\n"
                                             "a line gofmt did not mean as an error\n"),
              (std::vector<Diagnostic>{{"error", 3, 5, "expected ';', found x", std::nullopt, std::nullopt},
                                       {"error", 9, 1, "expected '}', found 'EOF'", std::nullopt, std::nullopt}}));
}

namespace {

// A stand-in for an outside checker, put first on PATH: neither Go nor Dart is installed here, so
// the script speaks the real program's output format.
void putOnPath(TestEnvironment &env, const QString &name, const QByteArray &script) {
    const QString path = env.writeFile("bin/" + name, "#!/bin/sh\n" + script);
    // A file without the executable bits would be passed over in the search along PATH. The bits
    // are added to the permissions the file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // The old PATH is kept behind the new folder, because the scripts themselves call programs
    // such as grep and sleep.
    env.setVariable("PATH", (env.root() + "/bin:").toUtf8() + qgetenv("PATH"));
}

}  // namespace

TEST(Diagnostics, GoAndDartFilesAreCheckedByTheirOwnPrograms) {
    TestEnvironment env;
    // gofmt names every syntax error on standard error; what it prints on standard output (the
    // badly formatted files) is not a problem.
    putOnPath(env, "gofmt",
              "echo \"$3\"\n"
              "grep -q broken \"$3\" && echo \"$3:2:5: expected ';', found broken\" >&2\n"
              "exit 2\n");
    // The script stops with status 9 and prints nothing unless it is called as "dart analyze
    // --format=machine <path>", so the result below also checks the arguments.
    putOnPath(env, "dart",
              "[ \"$1 $2\" = 'analyze --format=machine' ] || exit 9\n"
              "echo \"WARNING|HINT|UNUSED_LOCAL|$3|4|3|1|Unused local.\"\n");
    const FileCheckOptions options{env.root(), std::nullopt, std::chrono::seconds(30), true};

    const QString go = env.writeFile("main.go", "package main\n");
    // The script ends with status 2 and names the file on standard output even here. The result is
    // still an empty list, so neither of these counts as a problem.
    EXPECT_EQ(runTask(pelto::tools::checkFile(go, options)), Diagnostics(std::vector<Diagnostic>{}));
    // The word "broken" in the new text makes the script's grep match and print the error at 2:5.
    const Json broken = editResult(go, "package main\nfunc broken\n", options);
    EXPECT_EQ(broken["diagnostics"], Json::array({"2:5 error: expected ';', found broken"})) << broken.dump();
    // gofmt belongs to the checks that typeCheck turns off, and without it a Go file has no
    // checker left.
    FileCheckOptions noTypes = options;
    noTypes.typeCheck = false;
    EXPECT_FALSE(runTask(pelto::tools::checkFile(go, noTypes)));

    // A project pinned with .fvmrc where fvm is not installed is analyzed by the plain dart.
    env.writeFile("app/pubspec.yaml", "name: app\n");
    env.writeFile("app/.fvmrc", "{\"flutter\": \"3.0.0\"}\n");
    // The pubspec.yaml lies one folder above lib, so the project is found by looking upwards from
    // the file.
    const QString dart = env.writeFile("app/lib/a.dart", "void main() {}\n");
    EXPECT_EQ(runTask(pelto::tools::checkFile(dart, options)),
              Diagnostics(std::vector<Diagnostic>{{"warning", 4, 3, "Unused local.", "unused_local", std::nullopt}}));
    // Without a pubspec.yaml there is no Dart project to analyze.
    EXPECT_FALSE(runTask(pelto::tools::checkFile(env.writeFile("loose.dart", "\n"), options)));
}

// A checker that hands its work to a helper and exits: what the helper writes within a second of
// the exit is still read, and a helper that keeps the output open for longer does not hold up the
// check.
TEST(Diagnostics, OutputAHelperWritesJustAfterTheExitIsRead) {
    TestEnvironment env;
    // The helpers in brackets inherit standard error, so that pipe stays open after the script has
    // exited. For late.go the line comes 0.2 seconds after the exit, within the second allowed;
    // for stuck.go the second line comes after 3 seconds, well beyond it.
    putOnPath(env, "gofmt",
              "case \"$3\" in\n"
              "  *late.go) (sleep 0.2; echo \"$3:1:1: late error\" >&2) & ;;\n"
              "  *stuck.go) echo \"$3:1:1: early error\" >&2; (sleep 3; echo \"$3:2:1: too late\" >&2) & ;;\n"
              "esac\n"
              "exit 0\n");
    const FileCheckOptions options{env.root(), std::nullopt, std::chrono::seconds(30), true};
    // If reading ended with the script's exit, this file would be reported as having no problems.
    EXPECT_EQ(runTask(pelto::tools::checkFile(env.writeFile("late.go", "x\n"), options)),
              Diagnostics(std::vector<Diagnostic>{{"error", 1, 1, "late error", std::nullopt, std::nullopt}}));
    // What was written before the wait ran out is kept, and the line of the slow helper is
    // missing.
    EXPECT_EQ(runTask(pelto::tools::checkFile(env.writeFile("stuck.go", "x\n"), options)),
              Diagnostics(std::vector<Diagnostic>{{"error", 1, 1, "early error", std::nullopt, std::nullopt}}));
}

// With the sandbox on, a checker runs inside it: a project's protected configuration is read-only
// to the checker, which it is not outside.
TEST(Diagnostics, CheckersRunInsideTheCommandSandboxWhenItIsOn) {
    TestEnvironment env;
    const QString project = env.root() + "/project";
    const QString config = env.writeFile("project/.git/config", "[core]\n");
    // The script tries to append to the configuration and puts the outcome into the message of a
    // problem, so the checker's own output tells what it was allowed to do.
    putOnPath(env, "gofmt",
              QString("if echo x >> '%1' 2>/dev/null; then s=writable; else s=read-only; fi\n"
                      "echo \"$3:1:1: config $s\" >&2\n")
                  .arg(config)
                  .toUtf8());
    const QString go = env.writeFile("project/main.go", "package main\n");
    FileCheckOptions options{project, std::nullopt, std::chrono::seconds(30), true};
    // This part needs a working bubblewrap. The script lies in the environment's bin folder,
    // outside the project, and still has to be readable and runnable from inside.
    options.sandbox = pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, project);
    EXPECT_EQ(runTask(pelto::tools::checkFile(go, options)),
              Diagnostics(std::vector<Diagnostic>{{"error", 1, 1, "config read-only", std::nullopt, std::nullopt}}));
    // The file itself is compared too, so the test does not rest on the script's word. This has to
    // come before the next check, which does append to the file.
    QFile unchanged(config);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), "[core]\n");

    // The same check without the sandbox can write, which shows that the sandbox made the file
    // read-only and not its permissions.
    options.sandbox.reset();
    EXPECT_EQ(runTask(pelto::tools::checkFile(go, options)),
              Diagnostics(std::vector<Diagnostic>{{"error", 1, 1, "config writable", std::nullopt, std::nullopt}}));
}

// A tool call's checker takes the sandbox and the project root from the call's context. The
// project's own ruff (a stand-in in its virtual environment) reports whether it could change the
// project's protected configuration.
TEST(Diagnostics, ACallsCheckerRunsInTheSandboxOfItsContext) {
    TestEnvironment env;
    const QString project = env.root() + "/project";
    const QString config = env.writeFile("project/.git/config", "[core]\n");
    // An empty ruff.toml is enough to mark the project as one that uses ruff.
    env.writeFile("project/ruff.toml", "");
    // The script prints a JSON array with one entry, as ruff does. Its code X1 makes the problem a
    // warning.
    const QString ruff = env.writeFile(
        "project/.venv/bin/ruff",
        QString("#!/bin/sh\n"
                "if echo x >> '%1' 2>/dev/null; then s=writable; else s=read-only; fi\n"
                "echo \"[{\\\"message\\\": \\\"config $s\\\", \\\"location\\\": {\\\"row\\\": 1, \\\"column\\\": 1}, "
                "\\\"code\\\": \\\"X1\\\"}]\"\n")
            .arg(config)
            .toUtf8());
    QFile::setPermissions(ruff, QFile::permissions(ruff) | QFile::ExeOwner);
    // The file lies in a subfolder, so ruff and its configuration are found only by looking
    // upwards as far as the project root.
    const QString python = env.writeFile("project/sub/a.py", "x = 1\n");
    // These two entries are all the checker gets from the call: the working folder serves as the
    // project root, and the sandbox is the one to run in.
    pelto::genkit::ToolContext context{{QString::fromLatin1(pelto::runtime::kWorkingDirectoryKey), project},
                                       {QString::fromLatin1(pelto::runtime::kCommandSandboxKey),
                                        pelto::CommandSandbox::forDirectory(pelto::SandboxKind::bubblewrap, project)}};
    EXPECT_EQ(runTask(pelto::tools::fileCheckerFor(context)(python)),
              Diagnostics(std::vector<Diagnostic>{{"warning", 1, 1, "config read-only", "X1", std::nullopt}}));
    // Without a working folder only the file's own folder is the project's: ruff, set up above it,
    // is not run, and the interpreter's syntax check finds nothing.
    EXPECT_EQ(runTask(pelto::tools::fileCheckerFor({})(python)), Diagnostics(std::vector<Diagnostic>{}));
    // Neither of the two checks above has written to the configuration.
    QFile unchanged(config);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), "[core]\n");
}
