#pragma once
// Runs the functions of one bundled script (an npm package built into the app as a resource) in an
// embedded JavaScript engine on a thread of its own, so that the UI thread never waits for it. The
// engine and its loaded script live as long as the worker and serve its calls one at a time, in
// the order they came. Every call has a size bound on its texts and a time limit that counts from
// when the engine takes the call up; past the limit the engine is interrupted and the call fails.

#include <QString>
#include <QVariantList>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

#include "shared/core/result.h"

namespace pelto {

struct ScriptFailure {
    enum class Kind {
        threw,        // the script threw; message is its error's text
        timedOut,     // interrupted at the time limit
        tooLarge,     // the arguments exceed the size bound; never sent to the engine
        unavailable,  // the script could not be loaded, or the worker is shutting down
    };
    Kind kind;
    QString message;
};

struct ScriptLimits {
    std::chrono::milliseconds time{5000};
    // Characters of all text arguments together.
    qsizetype largestInput = 1024 * 1024;
};

class ScriptWorker {
public:
    // `resource` is the bundled script's path (":/scripts/….js"); it is loaded on the first call,
    // within `loadLimit`.
    explicit ScriptWorker(QString resource, std::chrono::milliseconds loadLimit = std::chrono::seconds(30));
    ~ScriptWorker();
    ScriptWorker(const ScriptWorker &) = delete;
    ScriptWorker &operator=(const ScriptWorker &) = delete;

    // Calls the script's global function `function` with `arguments` (texts, booleans, numbers);
    // gives what it returned, as text.
    QCoro::Task<Result<QString, ScriptFailure>> call(QString function, QVariantList arguments, ScriptLimits limits);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace pelto
