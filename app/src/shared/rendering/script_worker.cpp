#include "shared/rendering/script_worker.h"

#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <thread>

namespace pelto {

namespace {

// What the worker thread hands back; plain so that a future can carry it.
struct Outcome {
    bool ok = false;
    QString value;
    ScriptFailure failure{ScriptFailure::Kind::unavailable, QString()};
};

struct Job {
    quint64 id = 0;
    QString function;
    QVariantList arguments;
    std::chrono::milliseconds limit{};
    std::shared_ptr<QPromise<Outcome>> promise;
};

void deliver(const std::shared_ptr<QPromise<Outcome>> &promise, Outcome outcome) {
    promise->addResult(std::move(outcome));
    promise->finish();
}

Outcome failed(ScriptFailure::Kind kind, QString message) {
    Outcome outcome;
    outcome.failure = ScriptFailure{kind, std::move(message)};
    return outcome;
}

// The engine's compiler warns about every use of a variable above its declaration, which the
// bundled packages do on purpose; those warnings say nothing about the app.
QLoggingCategory::CategoryFilter previousFilter = nullptr;
void quietCompiler(QLoggingCategory *category) {
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.qml.compiler", 15) == 0)
        category->setEnabled(QtWarningMsg, false);
}

// Run before the bundle, to give the packages the JavaScript they are written for:
// - the engine predates `globalThis`, and the packages log through a console it does not have;
// - the engine's RegExp `source` puts a backslash before every "/", also one already escaped, so
//   that an expression rebuilt from it (as highlight.js builds all of its own) looks for a
//   backslash that is not there; each "/" in it was preceded by one backslash too many;
// - calls go through peltoCall, because the engine reports a thrown value that is not an Error
//   object (MathJax throws its own) as if it had been returned.
constexpr auto kPrelude = R"(var globalThis = this;
var console = { log: function () {}, info: function () {}, debug: function () {}, warn: function () {},
                error: function () {} };
(function () {
  var source = Object.getOwnPropertyDescriptor(RegExp.prototype, 'source').get;
  Object.defineProperty(RegExp.prototype, 'source', {
    configurable: true,
    get: function () { return source.call(this).replace(/\\\//g, '/'); }
  });
})();
var peltoCall = function (name, args) {
  var f = globalThis[name];
  if (typeof f !== 'function') return { missing: true };
  try {
    return { ok: true, value: String(f.apply(null, args)) };
  } catch (error) {
    return { message: String(error !== null && error !== undefined && error.message !== undefined ? error.message : error) };
  }
};
)";

}  // namespace

struct ScriptWorker::Shared {
    QString resource;
    std::chrono::milliseconds loadLimit;

    std::mutex mutex;
    std::condition_variable wake;   // the worker: a job came, or stopping
    std::condition_variable watch;  // the watchdog: a run began or ended, or stopping
    std::condition_variable ended;  // the destructor: a thread left
    std::deque<Job> queue;
    bool started = false;
    bool stopping = false;
    int threadsAlive = 0;
    quint64 nextId = 1;
    // Set and cleared by the worker thread, which owns the engine; read by the watchdog to interrupt it.
    QJSEngine *engine = nullptr;
    quint64 running = 0;
    std::chrono::steady_clock::time_point deadline;
    bool interrupted = false;

    void workerLoop();
    void watchdogLoop();
    QString load(QJSEngine &engine);
    Outcome run(QJSEngine &engine, const Job &job);
    // Runs `work` under the time limit; sets `timedOut` when the watchdog interrupted it.
    template <typename Work>
    void guarded(quint64 id, std::chrono::milliseconds limit, bool &timedOut, Work work);
    void threadLeft();
};

template <typename Work>
void ScriptWorker::Shared::guarded(quint64 id, std::chrono::milliseconds limit, bool &timedOut, Work work) {
    {
        std::lock_guard lock(mutex);
        engine->setInterrupted(false);
        interrupted = false;
        running = id;
        deadline = std::chrono::steady_clock::now() + limit;
    }
    watch.notify_all();
    work();
    {
        std::lock_guard lock(mutex);
        running = 0;
        timedOut = interrupted;
    }
    watch.notify_all();
}

QString ScriptWorker::Shared::load(QJSEngine &engine) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The script %1 is missing from the app.").arg(resource);
    const QString source = QString::fromUtf8(file.readAll());
    QString error;
    bool timedOut = false;
    quint64 id;
    {
        std::lock_guard lock(mutex);
        id = nextId++;
    }
    guarded(id, loadLimit, timedOut, [&] {
        engine.evaluate(QString::fromUtf8(kPrelude));
        const QJSValue loaded = engine.evaluate(source, resource);
        if (loaded.isError())
            error = loaded.toString();
    });
    if (timedOut)
        return QStringLiteral("The script %1 took too long to load.").arg(resource);
    if (!error.isEmpty())
        return QStringLiteral("The script %1 failed to load: %2").arg(resource, error);
    return QString();
}

Outcome ScriptWorker::Shared::run(QJSEngine &engine, const Job &job) {
    Outcome outcome;
    bool timedOut = false;
    guarded(job.id, job.limit, timedOut, [&] {
        QJSValue arguments = engine.newArray(quint32(job.arguments.size()));
        for (qsizetype i = 0; i < job.arguments.size(); ++i)
            arguments.setProperty(quint32(i), engine.toScriptValue(job.arguments[i]));
        const QJSValue answer =
            engine.globalObject().property(QStringLiteral("peltoCall")).call({QJSValue(job.function), arguments});
        if (answer.isError())  // interrupted, or the call itself failed
            outcome = failed(ScriptFailure::Kind::threw, answer.toString());
        else if (answer.property(QStringLiteral("missing")).toBool())
            outcome = failed(ScriptFailure::Kind::unavailable,
                             QStringLiteral("The script has no function %1.").arg(job.function));
        else if (answer.property(QStringLiteral("ok")).toBool()) {
            outcome.ok = true;
            outcome.value = answer.property(QStringLiteral("value")).toString();
        } else
            outcome = failed(ScriptFailure::Kind::threw, answer.property(QStringLiteral("message")).toString());
    });
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return failed(ScriptFailure::Kind::unavailable, QStringLiteral("The script worker stopped."));
    }
    if (timedOut)
        return failed(ScriptFailure::Kind::timedOut,
                      QStringLiteral("The script took longer than %1 ms.").arg(job.limit.count()));
    return outcome;
}

void ScriptWorker::Shared::workerLoop() {
    std::unique_ptr<QJSEngine> owned;
    QString loadError;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            job = std::move(queue.front());
            queue.pop_front();
        }
        if (!owned) {
            owned = std::make_unique<QJSEngine>();
            {
                std::lock_guard lock(mutex);
                engine = owned.get();
            }
            loadError = load(*owned);
        }
        if (!loadError.isEmpty()) {
            deliver(job.promise, failed(ScriptFailure::Kind::unavailable, loadError));
            continue;
        }
        deliver(job.promise, run(*owned, job));
    }
    {
        std::lock_guard lock(mutex);
        engine = nullptr;
    }
    owned.reset();
    threadLeft();
}

void ScriptWorker::Shared::watchdogLoop() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (running == 0) {
            watch.wait(lock);
            continue;
        }
        const quint64 id = running;
        const bool changed = watch.wait_until(lock, deadline, [&] { return stopping || running != id; });
        if (changed || !engine)
            continue;
        interrupted = true;
        engine->setInterrupted(true);
        watch.wait(lock, [&] { return stopping || running != id; });
    }
    lock.unlock();
    threadLeft();
}

void ScriptWorker::Shared::threadLeft() {
    {
        std::lock_guard lock(mutex);
        --threadsAlive;
    }
    ended.notify_all();
}

ScriptWorker::ScriptWorker(QString resource, std::chrono::milliseconds loadLimit)
    : shared_(std::make_shared<Shared>()) {
    shared_->resource = std::move(resource);
    shared_->loadLimit = loadLimit;
    static std::once_flag quieted;
    std::call_once(quieted, [] { previousFilter = QLoggingCategory::installFilter(quietCompiler); });
}

ScriptWorker::~ScriptWorker() {
    std::deque<Job> abandoned;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        abandoned.swap(shared_->queue);
        if (shared_->engine && shared_->running)
            shared_->engine->setInterrupted(true);
    }
    shared_->wake.notify_all();
    shared_->watch.notify_all();
    for (const Job &job : abandoned)
        deliver(job.promise, failed(ScriptFailure::Kind::unavailable, QStringLiteral("The script worker stopped.")));
    // The threads hold the shared state themselves; one stuck in the engine is left behind rather
    // than holding up the app's exit.
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait_for(lock, std::chrono::seconds(2), [&] { return shared_->threadsAlive == 0; });
}

QCoro::Task<Result<QString, ScriptFailure>> ScriptWorker::call(QString function, QVariantList arguments,
                                                               ScriptLimits limits) {
    using Answer = Result<QString, ScriptFailure>;
    qsizetype size = 0;
    for (const QVariant &argument : std::as_const(arguments))
        if (argument.typeId() == QMetaType::QString)
            size += argument.toString().size();
    if (size > limits.largestInput)
        co_return Answer::failure(
            ScriptFailure{ScriptFailure::Kind::tooLarge,
                          QStringLiteral("The text is longer than %1 characters.").arg(limits.largestInput)});

    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    bool startThreads = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            co_return Answer::failure(ScriptFailure{ScriptFailure::Kind::unavailable, QString()});
        Job job;
        job.id = shared_->nextId++;
        job.function = std::move(function);
        job.arguments = std::move(arguments);
        job.limit = limits.time;
        job.promise = promise;
        shared_->queue.push_back(std::move(job));
        startThreads = !shared_->started;
        if (startThreads) {
            shared_->started = true;
            shared_->threadsAlive = 2;
        }
    }
    if (startThreads) {
        std::thread([shared = shared_] { shared->workerLoop(); }).detach();
        std::thread([shared = shared_] { shared->watchdogLoop(); }).detach();
    }
    shared_->wake.notify_all();

    const Outcome outcome = co_await future;
    if (outcome.ok)
        co_return Answer::success(outcome.value);
    co_return Answer::failure(outcome.failure);
}

}  // namespace pelto
