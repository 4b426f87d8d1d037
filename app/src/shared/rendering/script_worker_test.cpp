/*
 * Drives the worker with a small script whose file path takes the place of a resource path. Each
 * test builds its own worker, so no engine or interrupt state carries over between tests. They
 * cover arguments and results, the kinds of failure, recovery after an interrupted call, and
 * destroying the worker in the middle of one.
 */
#include "shared/rendering/script_worker.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;
using Kind = ScriptFailure::Kind;

// The functions are set on globalThis because calls look them up there by name. The last line runs
// during loading: without a console it would throw, the load would fail, and every call would come
// back as unavailable.
const char kScript[] = R"(
globalThis.echo = function (text, flag, number) { return text + '|' + flag + '|' + number; };
globalThis.fail = function () { throw new Error('no good'); };
globalThis.failOddly = function () { throw { message: 'not an Error' }; };
globalThis.spin = function () { for (;;) {} };
console.log('a console is there');
)";

Result<QString, ScriptFailure> call(ScriptWorker &worker, const char *function, QVariantList arguments = {},
                                    ScriptLimits limits = {}) {
    return runTask(worker.call(QString::fromLatin1(function), std::move(arguments), limits));
}

TEST(ScriptWorker, CallsTheScriptsFunctionsAndReportsHowTheyFail) {
    testing_support::TestEnvironment environment;
    ScriptWorker worker(environment.writeFile("script.js", kScript));

    const auto echoed = call(worker, "echo", {QStringLiteral("ä<b>"), true, 2.5});
    ASSERT_TRUE(echoed) << echoed.error().message.toStdString();
    EXPECT_EQ(echoed.value(), QStringLiteral("ä<b>|true|2.5"));

    struct Case {
        const char *function;
        Kind kind;
        const char *message;
    };
    // The odd throw is caught in peltoCall, which takes the object's message property. A name that
    // is no function is never called, hence unavailable and not threw.
    const Case cases[] = {
        {"fail", Kind::threw, "no good"},
        {"failOddly", Kind::threw, "not an Error"},
        {"missing", Kind::unavailable, "The script has no function missing."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        const auto failed = call(worker, c.function);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, c.kind);
        EXPECT_TRUE(failed.error().message.contains(QLatin1StringView(c.message)))
            << failed.error().message.toStdString();
    }
}

TEST(ScriptWorker, StopsACallAtItsTimeLimitAndServesTheNextOne) {
    testing_support::TestEnvironment environment;
    ScriptWorker worker(environment.writeFile("script.js", kScript));
    ScriptLimits limits;
    // Loading has a limit of its own, so these 300 ms apply to the call alone.
    limits.time = std::chrono::milliseconds(300);
    const auto spun = call(worker, "spin", {}, limits);
    ASSERT_FALSE(spun);
    EXPECT_EQ(spun.error().kind, Kind::timedOut);
    // The same engine serves this call, which works because guarded() clears the interrupt before
    // each run.
    const auto echoed = call(worker, "echo", {QStringLiteral("after"), false, 1}, limits);
    ASSERT_TRUE(echoed) << echoed.error().message.toStdString();
    EXPECT_EQ(echoed.value(), QStringLiteral("after|false|1"));
}

TEST(ScriptWorker, RefusesTextOverTheBoundWithoutRunningIt) {
    testing_support::TestEnvironment environment;
    ScriptWorker worker(environment.writeFile("script.js", kScript));
    ScriptLimits limits;
    limits.largestInput = 4;
    // Text arguments count together: 3 + 2 = 5 is over 4, and the number is not counted. The
    // "abcd" below is exactly 4 and passes.
    const auto refused = call(worker, "echo", {QStringLiteral("abc"), QStringLiteral("de"), 1}, limits);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::tooLarge);
    EXPECT_TRUE(call(worker, "echo", {QStringLiteral("abcd"), true, 1}, limits));
}

TEST(ScriptWorker, ReportsAScriptThatCannotLoad) {
    testing_support::TestEnvironment environment;
    for (const QString &path :
         {environment.writeFile("broken.js", "globalThis.f = function ( {"), environment.root() + "/missing.js"}) {
        SCOPED_TRACE(path.toStdString());
        ScriptWorker worker(path);
        // The first attempt tries to load the script and fails; the second is answered from the
        // load error the worker kept, without another try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failed = call(worker, "f");
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error().kind, Kind::unavailable);
        }
    }
}

TEST(ScriptWorker, EndsWhileACallRunsWithoutWaitingForIt) {
    testing_support::TestEnvironment environment;
    auto worker = std::make_unique<ScriptWorker>(environment.writeFile("script.js", kScript));
    // A finished call first means the script is loaded, so the 200 ms below pass inside spin and
    // not in loading.
    ASSERT_TRUE(call(*worker, "echo", {QStringLiteral("x"), true, 1}));
    ScriptLimits limits;
    limits.time = std::chrono::minutes(5);
    QCoro::Task<Result<QString, ScriptFailure>> spinning = worker->call(QStringLiteral("spin"), {}, limits);
    // Destroying the worker interrupts the loop, and run() then finds it stopping and answers
    // unavailable long before the five minutes are up. The waiting coroutine can outlive the
    // worker because after its co_await it uses only the outcome.
    QTimer::singleShot(200, [&] { worker.reset(); });
    const auto ended = runTask(std::move(spinning), 10000);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().kind, Kind::unavailable);
}

}  // namespace
}  // namespace pelto
