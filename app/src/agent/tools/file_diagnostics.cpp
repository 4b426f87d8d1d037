/*
 * Runs the checkers that fit a file's kind and turns their output into one list of diagnostics,
 * then compares the lists from before and after a change to add what is new to a tool result.
 * checkFile picks the checkers; the ones that are outside programs go through runChecker, which
 * finds the program, wraps it for the sandbox and limits its time and output. An absent list means
 * that no checker answered, while an empty one means that nothing was found, and the code keeps
 * the two apart throughout. checkBeforeChange has to finish before the file is written, and
 * withNewDiagnostics has to run after it.
 */
#include "agent/tools/file_diagnostics.h"

#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/checker_output.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/child_process.h"
#include "shared/core/file_paths.h"
#include "shared/core/outside_programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace pelto::tools {

namespace {

// Counted in UTF-16 units of decoded text, for standard output and standard error separately.
constexpr qsizetype checkerOutputLimit = 200000;
constexpr qsizetype hereLimit = 20;
constexpr qsizetype elsewhereLimit = 10;
constexpr qsizetype elsewhereFileLimit = 5;
// Read from disk only to check syntax; a larger file is left to the model's own reading.
constexpr qint64 jsonFileLimit = qint64(16) << 20;

// The exit code is not kept: linters commonly exit with a failure code just because they found
// something, so the parsers judge the text instead.
struct CheckerOutput {
    QString standardError;
    QString standardOutput;
};

// The folders from the file's own up to the project root, nearest first; nothing above the root,
// whose node_modules, virtual environments and marker files are not the project's to run.
QStringList foldersUpToRoot(const QString &start, const QString &root) {
    QStringList folders;
    QString folder = start;
    // Without a root only the starting folder is searched, rather than everything up to the top of
    // the disk.
    const QString top = root.isEmpty() ? folder : root;
    // A start outside the root gives an empty list. From /p/a/b with root /p the list is /p/a/b,
    // /p/a, /p.
    while (isInsideFolder(folder, top) || folder == top) {
        folders << folder;
        const QString parent = QFileInfo(folder).absolutePath();
        // The top of the file system is its own parent, so without the second test the loop could
        // go on for ever there.
        if (folder == top || parent == folder)
            break;
        folder = parent;
    }
    return folders;
}

QStringList foldersAboveFile(const QString &file, const QString &root) {
    return foldersUpToRoot(QFileInfo(file).absolutePath(), root);
}

// The nearest folder wins over the order of the markers, because all markers are tried in one
// folder before going up. With ruff.toml in /p and .ruff.toml in /p/a, the file /p/a/x.py belongs
// to /p/a.
std::optional<QString> projectFolder(const QString &file, const QString &root, const QStringList &markers) {
    for (const QString &folder : foldersAboveFile(file, root))
        for (const QString &marker : markers)
            if (QFileInfo(folder + u'/' + marker).isFile())
                return folder;
    return std::nullopt;
}

std::optional<QString> ruffPyproject(const QString &file, const QString &root) {
    for (const QString &folder : foldersAboveFile(file, root)) {
        QFile pyproject(folder + QStringLiteral("/pyproject.toml"));
        // A missing file has size 0 and then fails to open. The search is for bytes, not parsed
        // TOML, and the bracket is left open so that "[tool.ruff.lint]" matches too. A
        // pyproject.toml without such a table is passed over and the walk goes on upwards.
        if (pyproject.size() < jsonFileLimit && pyproject.open(QIODevice::ReadOnly) &&
            pyproject.readAll().contains("[tool.ruff"))
            return folder;
    }
    return std::nullopt;
}

// Goes on above the project folder, up to the root, because a repository of several packages often
// installs its tools once at the top. A link whose target is gone counts as missing.
std::optional<QString> nodeBinary(const QString &folder, const QString &root, const QString &name) {
    for (const QString &each : foldersUpToRoot(folder, root)) {
        const QString program = each + QStringLiteral("/node_modules/.bin/") + name;
        if (QFileInfo::exists(program))
            return program;
    }
    return std::nullopt;
}

std::optional<QString> firstExisting(const QStringList &candidates) {
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    return std::nullopt;
}

// Gives none when the program can't be found, can't start or runs out of time; otherwise gives its
// output, even after a failing exit. `options` is a copy, so changing its sandbox below does not
// reach the caller.
QCoro::Task<std::optional<CheckerOutput>> runChecker(QString program, QStringList arguments, QString folder,
                                                     FileCheckOptions options) {
    const QMap<QString, QString> additions = options.environment;
    // The PATH laid over the app's environment goes first, so the program is looked up where the
    // checker itself will look for its helpers.
    const QString searchPath = additions.contains("PATH") ? additions["PATH"] : QString::fromLocal8Bit(qgetenv("PATH"));
    // A name with a slash is already a path, such as one from node_modules or a virtual
    // environment, and skips the lookup.
    if (!program.contains(u'/')) {
        const std::optional<QString> found = findOnPath(program, searchPath);
        if (!found)
            co_return std::nullopt;
        program = *found;
    }
    if (options.sandbox)
        options.sandbox = options.sandbox->withSearchPath(searchPath);
    const ProgramInvocation invocation =
        options.sandbox ? options.sandbox->wrapProgram(program, arguments) : ProgramInvocation{program, arguments};
    ChildProcessRequest request;
    request.program = QFile::encodeName(invocation.program);
    for (const QString &argument : invocation.arguments)
        request.arguments << QFile::encodeName(argument);
    request.folder = QFile::encodeName(folder);
    request.environment = processEnvironmentWith(additions);
    request.input = QByteArray();
    request.timeout = options.timeout;
    // The raw output may be eight times what is kept: 1,600,000 against 200,000. A UTF-16 unit
    // takes at most three bytes of UTF-8, so the cut after decoding still has enough text to fill
    // its limit.
    request.outputLimit = checkerOutputLimit * 8;
    // A checker may leave a helper that still holds its output for a moment after it exits.
    request.outputEndWait = std::chrono::seconds(1);
    ChildProcessOutcome outcome;
    if (options.sandbox) {
        QCoro::Task<ChildProcessOutcome> running = runInSandbox(*options.sandbox, std::move(request));
        outcome = co_await running;
    } else {
        QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
        outcome = co_await running;
    }
    // Partial output of a run that timed out is dropped. A list cut short before the change would
    // make old problems look new after it.
    if (outcome.ending == ChildProcessOutcome::Ending::failedToStart ||
        outcome.ending == ChildProcessOutcome::Ending::timedOut)
        co_return std::nullopt;
    co_return CheckerOutput{QString::fromUtf8(outcome.errorOutput).left(checkerOutputLimit),
                            QString::fromUtf8(outcome.output).left(checkerOutputLimit)};
}

QCoro::Task<Diagnostics> dartAnalyze(QString file, FileCheckOptions options) {
    const std::optional<QString> project = projectFolder(file, options.projectRoot, {QStringLiteral("pubspec.yaml")});
    if (!project)
        co_return std::nullopt;
    const QStringList arguments{QStringLiteral("analyze"), QStringLiteral("--format=machine"), file};
    std::optional<CheckerOutput> output;
    // A project pinned to an SDK version through its version manager is analyzed with that SDK.
    if (QFileInfo(*project + QStringLiteral("/.fvmrc")).isFile()) {
        QCoro::Task<std::optional<CheckerOutput>> running =
            runChecker(QStringLiteral("fvm"), QStringList{QStringLiteral("dart")} + arguments, *project, options);
        output = co_await running;
    }
    // Reached when there is no .fvmrc, or when fvm is missing or timed out. In the last case the
    // limit applies again, so with the default of 10 seconds the two runs can take up to 20.
    if (!output) {
        QCoro::Task<std::optional<CheckerOutput>> running =
            runChecker(QStringLiteral("dart"), arguments, *project, options);
        output = co_await running;
    }
    if (!output)
        co_return std::nullopt;
    co_return dartAnalyzeDiagnostics(output->standardOutput);
}

// Needs no marker file, as gofmt has no project settings. Syntax errors go to standard error,
// which is what gets parsed; the name that -l prints for a badly formatted file goes to standard
// output and is ignored.
QCoro::Task<Diagnostics> gofmt(QString file, FileCheckOptions options) {
    QCoro::Task<std::optional<CheckerOutput>> running =
        runChecker(QStringLiteral("gofmt"), {QStringLiteral("-e"), QStringLiteral("-l"), file},
                   QFileInfo(file).absolutePath(), options);
    const std::optional<CheckerOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    co_return gofmtDiagnostics(output->standardError);
}

QCoro::Task<Diagnostics> tsc(QString file, FileCheckOptions options) {
    const std::optional<QString> project = projectFolder(file, options.projectRoot, {QStringLiteral("tsconfig.json")});
    const std::optional<QString> program =
        project ? nodeBinary(*project, options.projectRoot, QStringLiteral("tsc")) : std::nullopt;
    if (!program)
        co_return std::nullopt;
    // Checks the whole project, so errors in files that use the changed one come back as well. The
    // project folder goes to the parser too, since tsc prints paths relative to the folder it runs
    // in.
    QCoro::Task<std::optional<CheckerOutput>> running =
        runChecker(*program,
                   {QStringLiteral("--noEmit"), QStringLiteral("--pretty"), QStringLiteral("false"),
                    QStringLiteral("-p"), *project},
                   *project, options);
    const std::optional<CheckerOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    co_return tscDiagnostics(output->standardOutput, *project, file);
}

QCoro::Task<Diagnostics> eslint(QString file, FileCheckOptions options) {
    const QStringList markers{"eslint.config.js",  "eslint.config.mjs", "eslint.config.cjs", "eslint.config.ts",
                              "eslint.config.mts", "eslint.config.cts", ".eslintrc",         ".eslintrc.js",
                              ".eslintrc.cjs",     ".eslintrc.json",    ".eslintrc.yml",     ".eslintrc.yaml"};
    const std::optional<QString> project = projectFolder(file, options.projectRoot, markers);
    const std::optional<QString> program =
        project ? nodeBinary(*project, options.projectRoot, QStringLiteral("eslint")) : std::nullopt;
    // Both a settings file and an ESLint installed in node_modules are required; one on the PATH
    // is not used.
    if (!program)
        co_return std::nullopt;
    QCoro::Task<std::optional<CheckerOutput>> running =
        runChecker(*program, {QStringLiteral("--format"), QStringLiteral("json"), file}, *project, options);
    const std::optional<CheckerOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    co_return eslintDiagnostics(output->standardOutput);
}

QCoro::Task<Diagnostics> ruff(QString file, FileCheckOptions options) {
    std::optional<QString> project =
        projectFolder(file, options.projectRoot, {QStringLiteral("ruff.toml"), QStringLiteral(".ruff.toml")});
    // The folder found decides where ruff runs and whose virtual environment is searched. No
    // settings path is passed, so ruff itself works out which settings apply to the file.
    if (!project)
        project = ruffPyproject(file, options.projectRoot);
    if (!project)
        co_return std::nullopt;
    const QString program =
        firstExisting({*project + QStringLiteral("/.venv/bin/ruff"), *project + QStringLiteral("/venv/bin/ruff")})
            .value_or(QStringLiteral("ruff"));
    // --no-fix overrides a project setting that turns fixes on; without it the check could rewrite
    // the very file it is meant to look at.
    QCoro::Task<std::optional<CheckerOutput>> running = runChecker(
        program, {QStringLiteral("check"), QStringLiteral("--output-format=json"), QStringLiteral("--no-fix"), file},
        *project, options);
    const std::optional<CheckerOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    co_return ruffDiagnostics(output->standardOutput);
}

QCoro::Task<Diagnostics> pythonSyntax(QString file, FileCheckOptions options) {
    QStringList interpreters;
    // Virtual environments are gathered from the file's folder upwards, so the nearest interpreter
    // wins, and python3 from the PATH is the last resort.
    for (const QString &folder : foldersAboveFile(file, options.projectRoot))
        interpreters << folder + QStringLiteral("/.venv/bin/python") << folder + QStringLiteral("/venv/bin/python");
    const QString program = firstExisting(interpreters).value_or(QStringLiteral("python3"));
    QCoro::Task<std::optional<CheckerOutput>> running =
        runChecker(program, {QStringLiteral("-I"), QStringLiteral("-c"), pythonSyntaxScript(), file},
                   QFileInfo(file).absolutePath(), options);
    const std::optional<CheckerOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    co_return pythonSyntaxDiagnostics(output->standardOutput);
}

QCoro::Task<Diagnostics> ruffOrPythonSyntax(QString file, FileCheckOptions options) {
    QCoro::Task<Diagnostics> checking = ruff(file, options);
    Diagnostics found = co_await checking;
    // Tests for an absent list, not an empty one: when ruff ran and found nothing, that is an
    // answer and the fallback stays out.
    if (!found && options.typeCheck) {
        QCoro::Task<Diagnostics> fallback = pythonSyntax(file, options);
        found = co_await fallback;
    }
    co_return found;
}

Diagnostics jsonSyntax(const QString &file) {
    if (allowsComments(file))
        return std::nullopt;
    QFile json(file);
    if (json.size() > jsonFileLimit || !json.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = json.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Text that isn't UTF-8 gives no answer, since replacement characters could lead to problems
    // at places where the file has none.
    if (decoder.hasError())
        return std::nullopt;
    return jsonTextDiagnostics(text);
}

// Keeps `all` absent until some checker has answered. If tsc finds nothing and ESLint isn't set
// up, the outcome is an empty list, not an absent one.
void append(Diagnostics &all, const Diagnostics &some) {
    if (!some)
        return;
    if (!all)
        all.emplace();
    all->insert(all->end(), some->begin(), some->end());
}

QString shortened(const QString &path, const std::optional<QString> &workingFolder) {
    if (!workingFolder || workingFolder->isEmpty())
        return path;
    // The slash at the end keeps a folder such as /work/app from shortening /work/app2/x.ts.
    const QString prefix = workingFolder->endsWith(u'/') ? *workingFolder : *workingFolder + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

// Each error must have its path set, as it is read without a test; withNewDiagnostics sends the
// ones without a path to the other list. Files rank by first appearance, and errors of files past
// the fifth are counted but not shown.
Json elsewhereTexts(const std::vector<Diagnostic> &errors, const std::optional<QString> &workingFolder) {
    QStringList files;
    for (const Diagnostic &d : errors)
        if (!files.contains(*d.path))
            files << *d.path;
    const QStringList shownFiles = files.mid(0, elsewhereFileLimit);
    Json texts = Json::array();
    for (const Diagnostic &d : errors) {
        if (static_cast<qsizetype>(texts.size()) == elsewhereLimit)
            break;
        if (shownFiles.contains(*d.path))
            texts.push_back(shortened(*d.path, workingFolder) + u':' + d.summary());
    }
    // Counts what either limit left out. With 14 errors in 7 files, 9 of them in the first five,
    // the list has 9 texts and ends with "… and 5 more, in 7 files in all".
    const qsizetype left = static_cast<qsizetype>(errors.size()) - static_cast<qsizetype>(texts.size());
    if (left > 0) {
        QString more = QStringLiteral("… and %1 more").arg(left);
        if (files.size() > elsewhereFileLimit)
            more += QStringLiteral(", in %1 files in all").arg(files.size());
        texts.push_back(more);
    }
    return texts;
}

}  // namespace

QCoro::Task<Diagnostics> checkFile(QString path, FileCheckOptions options) {
    const QString file = QFileInfo(path).absoluteFilePath();
    // Taken from the last dot of the whole path, so /a.b/Makefile gives "b/makefile", which
    // matches no checker below.
    const QString kind = file.contains(u'.') ? file.mid(file.lastIndexOf(u'.') + 1).toLower() : QString();
    // Tasks start when made, so the checkers of one file run side by side; their lists are joined
    // in this order.
    std::vector<QCoro::Task<Diagnostics>> running;
    if (kind == QLatin1String("dart") && options.typeCheck)
        running.push_back(dartAnalyze(file, options));
    // A TypeScript file gets both tsc and ESLint, a JavaScript file ESLint alone.
    if (QStringList{"ts", "tsx", "mts", "cts"}.contains(kind) && options.typeCheck)
        running.push_back(tsc(file, options));
    if (QStringList{"ts", "tsx", "mts", "cts", "js", "jsx", "mjs", "cjs"}.contains(kind))
        running.push_back(eslint(file, options));
    if (kind == QLatin1String("py") || kind == QLatin1String("pyi"))
        running.push_back(ruffOrPythonSyntax(file, options));
    if (kind == QLatin1String("go") && options.typeCheck)
        running.push_back(gofmt(file, options));
    Diagnostics all;
    for (QCoro::Task<Diagnostics> &each : running)
        append(all, co_await each);
    // Runs directly rather than as a task, since it starts no program.
    if (kind == QLatin1String("json"))
        append(all, jsonSyntax(file));
    co_return all;
}

QCoro::Task<Diagnostics> checkBeforeChange(FileChange change, FileChecker checker) {
    // An absent list here would make withNewDiagnostics skip its check, so a new file has to give
    // an empty one.
    if (!change.oldContent)
        co_return std::vector<Diagnostic>{};
    QCoro::Task<Diagnostics> checking = checker(change.path);
    Diagnostics found = co_await checking;
    co_return found;
}

QCoro::Task<Json> withNewDiagnostics(Json result, Diagnostics before, FileChecker check, QString path,
                                     std::optional<QString> workingFolder) {
    // Without a list from before there is nothing to compare with, so the second check is not even
    // started.
    if ((result.contains("error") && !result["error"].is_null()) || !before)
        co_return result;
    QCoro::Task<Diagnostics> checking = check(path);
    const Diagnostics after = co_await checking;
    if (!after)
        co_return result;
    std::vector<Diagnostic> here;
    std::vector<Diagnostic> elsewhere;
    for (Diagnostic &d : newDiagnostics(*before, *after)) {
        // A problem without a path is taken to be about the checked file. In other files warnings
        // are dropped and errors kept, because a change here can break code there.
        if (!d.path || *d.path == path)
            here.push_back(std::move(d));
        else if (d.severity == QLatin1String("error"))
            elsewhere.push_back(std::move(d));
    }
    if (here.empty() && elsewhere.empty())
        co_return result;
    // Done before the cut below, so that errors are not pushed out by warnings. Being stable, it
    // keeps the checkers' order within both groups: warning A, error B, warning C, error D becomes
    // B, D, A, C.
    std::stable_sort(here.begin(), here.end(), [](const Diagnostic &a, const Diagnostic &b) {
        return a.severity == QLatin1String("error") && b.severity != QLatin1String("error");
    });
    Json out = result;
    if (!here.empty()) {
        Json texts = Json::array();
        for (qsizetype i = 0; i < static_cast<qsizetype>(here.size()) && i < hereLimit; ++i)
            texts.push_back(here[i].summary());
        // With 26 new problems the list holds 20 summaries and then "… and 6 more".
        if (static_cast<qsizetype>(here.size()) > hereLimit)
            texts.push_back(QStringLiteral("… and %1 more").arg(static_cast<qsizetype>(here.size()) - hereLimit));
        out["diagnostics"] = std::move(texts);
    }
    if (!elsewhere.empty())
        out["diagnosticsElsewhere"] = elsewhereTexts(elsewhere, workingFolder);
    co_return out;
}

}  // namespace pelto::tools
