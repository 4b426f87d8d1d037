#pragma once
// The problems an agent's change brought into a file: one check of the file by the checkers the
// user's project has set up (the Dart analyzer, TypeScript's compiler and ESLint from the project's
// node_modules, ruff, the Python interpreter's syntax check, gofmt, a built-in strict JSON check)
// before the change and one after, and the result keys that name only what is new. Checkers run
// project code, so they are looked for only inside the project root, never above it, and run
// inside the command sandbox when the chat has one.

#include "agent/runtime/command_sandbox.h"
#include "agent/tools/diagnostic.h"
#include "agent/tools/file_change.h"
#include "shared/core/json.h"

#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

struct FileCheckOptions {
    QString projectRoot;  // absolute; marker files, node_modules and virtual environments above it are ignored
    std::optional<CommandSandbox> sandbox;
    std::chrono::milliseconds timeout{10000};  // for each checker program
    bool typeCheck = true;  // false leaves out the analyzer, tsc, gofmt and the Python syntax fallback
    // Laid over the app's environment for the checkers: what commandEnvironment() gives, which the
    // caller has already worked out for the chat's other programs.
    QMap<QString, QString> environment;
};

// One check of `path` (absolute) by every checker that applies to its kind; none when none applies
// or none gave a usable answer. Never fails.
QCoro::Task<Diagnostics> checkFile(QString path, FileCheckOptions options);

// The post-edit checker a caller is given: a path to its diagnostics.
using FileChecker = std::function<QCoro::Task<Diagnostics>(QString)>;

// The diagnostics of a file before `change`: an empty list for a new file, so everything found in
// it afterwards counts as new.
QCoro::Task<Diagnostics> checkBeforeChange(FileChange change, FileChecker checker);

// `result` with "diagnostics" (new problems of `path`, errors first, at most 20 and a count line)
// and "diagnosticsElsewhere" (new errors of other files, at most 10 from 5 files and a count line)
// added after a check of the changed file. Unchanged when the result is an error, either check
// gives none, or nothing is new.
QCoro::Task<Json> withNewDiagnostics(Json result, Diagnostics before, FileChecker check, QString path,
                                     std::optional<QString> workingFolder);

}  // namespace pelto::tools
