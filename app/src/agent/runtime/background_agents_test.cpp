// Background subagents of a chat: ids, how a work's end becomes a status, reports, and what the
// check tool shows the model.
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QElapsedTimer>
#include <QTimer>

#include "agent/runtime/background_agents.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::runtime;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The ref stays empty, so `isSameCall` has only the inputs to go by until a test sets one. Round
// and offset are fixed, so two calls made here differ in nothing but their input.
ToolCall taskCall(const Json &input = Json{{"task", "look"}}) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", ""}, {"name", "task"}, {"input", input}}}};
    call.round = 1;
    call.offset = 3;
    return call;
}

// A work that ends by itself with `result`. The short sleep makes it suspend first, so it ends
// from the event loop and not inside `start`. The captured `result` lives in the closure, not in
// the coroutine's frame, so the closure must outlive the sleep; `runWork` takes `work` by value,
// which gives it a place to live.
BackgroundWork returning(Json result) {
    return [result](BackgroundAgentRun) -> QCoro::Task<Json> {
        QCoro::Task<> later = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await later;
        co_return result;
    };
}

// Works until stopped, then returns what a stopped subagent returns: no summary.
QCoro::Task<Json> untilStopped(BackgroundAgentRun run) {
    // A token that has already fired won't send its signal again for this wait, so waiting without
    // the check could hang for good.
    if (run.isActive()) {
        auto stopped = qCoro(run.cancel.get(), &llm::CancelToken::cancelled);
        co_await stopped;
    }
    // The count of 4 is what tests look for later, in `toolUses()` and in the "after 4 tool uses"
    // of the report.
    co_return Json{{"toolUses", 4}};
}

// `agents` comes last because members are built in order and destroyed in reverse: both vectors
// exist before a callback can run and outlive the set. The callbacks hold `this`, so a recorder
// has to stay where it was made.
struct Recorder {
    std::vector<BackgroundAgent> changes;
    std::vector<QString> reports;
    BackgroundAgents agents{[this](const BackgroundAgent &a) { changes.push_back(a); },
                            [this](const BackgroundAgent &a) { reports.push_back(a.agentId); }};
};

}  // namespace

TEST(BackgroundAgents, WorksEndAsCompletedFailedOrStopped) {
    Recorder r;
    const QString done = r.agents.start(taskCall(), "  Read the docs ", "general",
                                        returning(Json{{"summary", "All read."}, {"changedFiles", {"a.cpp"}}}));
    // Three edge cases in one: a blank description falls back to the type, a result without a
    // summary counts as failed although nothing was thrown, and a fractional count is cut, not
    // rounded, so 2.7 becomes 2.
    const QString empty = r.agents.start(taskCall(), " ", "explorer", returning(Json{{"toolUses", 2.7}}));
    // Throws only after suspending, when `start` has long returned, so the exception has to be
    // caught where the work is awaited. Its message becomes the agent's `error`.
    const QString thrown = r.agents.start(taskCall(), "Boom", "general", [](BackgroundAgentRun) -> QCoro::Task<Json> {
        QCoro::Task<> later = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await later;
        throw std::runtime_error("disk full");
    });
    const QString stopped = r.agents.start(taskCall(), "Wait", "general", untilStopped);
    EXPECT_EQ((QStringList{done, empty, thrown, stopped}), (QStringList{"agent-1", "agent-2", "agent-3", "agent-4"}));
    EXPECT_EQ(r.agents[empty]->description, "explorer");
    EXPECT_EQ(r.agents[done]->description, "Read the docs");
    EXPECT_TRUE(r.agents.hasRunning());

    // Three and not four: the last agent runs until it is stopped, so it can't have reported yet.
    ASSERT_TRUE(waitUntil([&] { return r.reports.size() == 3; }));
    EXPECT_EQ(r.agents[done]->status, BackgroundAgentStatus::completed);
    EXPECT_EQ(r.agents[empty]->status, BackgroundAgentStatus::failed);
    EXPECT_EQ(r.agents[empty]->toolUses(), 2);
    EXPECT_EQ(r.agents[thrown]->status, BackgroundAgentStatus::failed);
    // Compares the whole object, so it also proves that a failed agent has no `report` key and
    // that a missing count shows as 0.
    EXPECT_EQ(r.agents[thrown]->toJson(), Json({{"agentId", "agent-3"},
                                                {"tool", "task"},
                                                {"description", "Boom"},
                                                {"status", "failed"},
                                                {"toolUses", 0},
                                                {"error", "disk full"}}));
    EXPECT_EQ(r.agents[done]->toJson()["report"], "All read.");
    EXPECT_EQ(r.agents[done]->toJson()["changedFiles"], Json({"a.cpp"}));

    // `close` only fires the stop signal; the work still has to resume and return, hence the wait
    // on the status. The end is recorded, with its count of 4, but the number of reports stays at
    // 3.
    r.agents.close();
    EXPECT_TRUE(waitUntil([&] { return r.agents[stopped]->status != BackgroundAgentStatus::running; }));
    EXPECT_EQ(r.agents[stopped]->status, BackgroundAgentStatus::stopped);
    EXPECT_EQ(r.agents[stopped]->toolUses(), 4);
    // After close nothing more is announced.
    EXPECT_EQ(r.reports.size(), 3u);
}

TEST(BackgroundAgents, ReportsAreTakenOnceAndARunningAgentShowsNoResult) {
    Recorder r;
    r.agents.start(taskCall(), "one", "general", returning(Json{{"summary", "Done."}}));
    const QString running = r.agents.start(taskCall(), "two", "general", untilStopped);
    ASSERT_TRUE(waitUntil([&] { return r.agents.hasReports(); }));
    const auto taken = r.agents.takeReports();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0].delivered);
    EXPECT_TRUE(r.agents.takeReports().empty());
    EXPECT_FALSE(r.agents.hasReports());

    // `operator[]` returns a copy, so planting a stale result here leaves the set's own agent
    // alone. While the status is running, `toJson` must leave out both the summary and the error.
    BackgroundAgent shown = *r.agents[running];
    shown.result = Json{{"summary", "old"}, {"error", "old"}};
    EXPECT_EQ(
        shown.toJson(),
        Json({{"agentId", running}, {"tool", "task"}, {"description", "two"}, {"status", "running"}, {"toolUses", 0}}));
}

TEST(BackgroundAgents, UpdatesApplyOnlyWhileRunning) {
    Recorder r;
    std::function<void(const std::function<ToolCall(const ToolCall &)> &)> update;
    // The work runs up to its first `co_await` inside `start`, which is why `update` is already
    // set on the next statement. It is kept beyond the work's end to try a late change.
    const QString id = r.agents.start(taskCall(), "x", "general", [&](BackgroundAgentRun run) -> QCoro::Task<Json> {
        update = run.update;
        QCoro::Task<> later = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await later;
        co_return Json{{"summary", "ok"}};
    });
    ASSERT_TRUE(update);
    update([](const ToolCall &call) {
        ToolCall changed = call;
        changed.progress = QStringLiteral("reading");
        // A sub-call on the agent's call is what makes `toJson` add `waitingForUser`; the tool
        // name in that sentence comes from the sub-call's request.
        changed.subCall = std::make_shared<const ToolCall>(taskCall());
        return changed;
    });
    EXPECT_EQ(r.agents[id]->call.progress, "reading");
    EXPECT_EQ(r.agents[id]->toJson()["waitingForUser"], "Its call to task waits for the user to allow it.");
    ASSERT_TRUE(waitUntil([&] { return !r.reports.empty(); }));
    // The end of the work clears the sub-call, as nobody is left to wait for an answer, while the
    // last progress text stays.
    EXPECT_FALSE(r.agents[id]->call.subCall);
    update([](const ToolCall &call) {
        ToolCall changed = call;
        changed.progress = QStringLiteral("late");
        return changed;
    });
    EXPECT_EQ(r.agents[id]->call.progress, "reading");
}

TEST(BackgroundAgents, SameCallComparesRefsElseInputsAsText) {
    const ToolCall a = taskCall(Json{{"task", "x"}, {"subagent", "y"}});
    // Same keys and values in another order. Without refs the inputs are compared as text, so this
    // counts as a different call.
    ToolCall reordered = taskCall(Json{{"subagent", "y"}, {"task", "x"}});
    EXPECT_TRUE(isSameCall(a, taskCall(Json{{"task", "x"}, {"subagent", "y"}})));
    EXPECT_FALSE(isSameCall(a, reordered));
    // A ref on one side only makes the calls differ even though their inputs match. With "r1" on
    // both sides, the reordered input below no longer matters.
    ToolCall withRef = a;
    withRef.request["toolRequest"]["ref"] = "r1";
    EXPECT_FALSE(isSameCall(a, withRef));
    ToolCall otherInput = reordered;
    otherInput.request["toolRequest"]["ref"] = "r1";
    EXPECT_TRUE(isSameCall(withRef, otherInput));
    ToolCall later = a;
    later.round = 2;
    EXPECT_FALSE(isSameCall(a, later));
}

TEST(BackgroundAgents, ChecksWaitOnlyWhileNothingIsReadyAndDeliverOnce) {
    Recorder r;
    using namespace std::chrono_literals;
    auto cancel = std::make_shared<llm::CancelToken>();
    // Nothing runs: no wait at all.
    QElapsedTimer clock;
    // One clock covers the whole test. Each wait may take 30 seconds, so a total under 10 shows
    // that none of them ran to its limit.
    clock.start();
    EXPECT_TRUE(runTask(r.agents.checkAll(cancel, 30s)).empty());
    EXPECT_EQ(runTask(r.agents.check("agent-9", cancel, 30s)), std::nullopt);

    const QString done = r.agents.start(taskCall(), "one", "general", returning(Json{{"summary", "Done."}}));
    const QString running = r.agents.start(taskCall(), "two", "general", untilStopped);
    ASSERT_TRUE(waitUntil([&] { return r.agents.hasReports(); }));
    // A report waits, so the check answers at once and hands it over.
    const std::vector<BackgroundAgent> all = runTask(r.agents.checkAll(cancel, 30s));
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].delivered);
    EXPECT_FALSE(all[1].delivered);
    EXPECT_TRUE(r.agents.takeReports().empty());

    // A running agent is waited for until the token fires.
    QTimer::singleShot(20, [cancel] { cancel->cancel(); });
    // This token belongs to the check and not to the agent's run: firing it after 20 ms ends the
    // wait, and the agent goes on running, undelivered.
    const std::optional<BackgroundAgent> stillRunning = runTask(r.agents.check(running, cancel, 30s));
    ASSERT_TRUE(stillRunning);
    EXPECT_EQ(stillRunning->status, BackgroundAgentStatus::running);
    EXPECT_LT(clock.elapsed(), 10000);

    // Removing a running agent leaves it; removing an ended one forgets it.
    r.agents.remove(running);
    r.agents.remove(done);
    EXPECT_FALSE(r.agents[done]);
    EXPECT_TRUE(r.agents[running]);
}

TEST(BackgroundAgents, StoppedByTheModelIsDeliveredAndStoppedByTheUserReports) {
    Recorder r;
    const QString byModel = r.agents.start(taskCall(), "model's", "general", untilStopped);
    const QString byUser = r.agents.start(taskCall(), "user's", "general", untilStopped);

    const std::optional<BackgroundAgent> modelStopped = runTask(r.agents.stop(byModel, true));
    ASSERT_TRUE(modelStopped);
    EXPECT_EQ(modelStopped->status, BackgroundAgentStatus::stopped);
    EXPECT_TRUE(modelStopped->delivered);
    EXPECT_TRUE(modelStopped->stoppedByModel);

    // `byModel` defaults to false, which stands for the user. The model doesn't know of this stop
    // yet, so the agent comes back undelivered and is the only one to reach `reports`.
    const std::optional<BackgroundAgent> userStopped = runTask(r.agents.stop(byUser));
    ASSERT_TRUE(userStopped);
    EXPECT_FALSE(userStopped->delivered);
    EXPECT_EQ(r.reports, std::vector<QString>{byUser});
    const std::vector<BackgroundAgent> taken = r.agents.takeReports();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(backgroundReportPrompt(taken[0]),
              "<background-agent-report agent-id=\"agent-2\" tool=\"task\" status=\"stopped\">\n\n"
              "The background subagent `agent-2` (\"user's\") you started with `task` was stopped by the user after 4 "
              "tool uses.\n\n"
              "</background-agent-report>\n\n"
              "Carry on with what you were doing, using this report where it helps. Check what it reports before "
              "relying on it.");
    EXPECT_EQ(runTask(r.agents.stop("agent-9")), std::nullopt);
}

// Builds the agent by hand, without a set, to pin the order of the optional sections: files,
// report, then hook feedback.
TEST(BackgroundAgents, AReportNamesTheChangedFilesTheSummaryAndTheFeedback) {
    BackgroundAgent agent;
    agent.agentId = QStringLiteral("agent-1");
    agent.description = QStringLiteral("Fix it");
    agent.call = taskCall();
    agent.status = BackgroundAgentStatus::completed;
    agent.result =
        Json{{"summary", "Fixed."}, {"changedFiles", {"a.cpp", "b.cpp"}}, {"hookFeedback", "Lint."}, {"toolUses", 3}};
    EXPECT_EQ(backgroundReportPrompt(agent),
              "<background-agent-report agent-id=\"agent-1\" tool=\"task\" status=\"completed\">\n\n"
              "The background subagent `agent-1` (\"Fix it\") you started with `task` finished after 3 tool uses.\n\n"
              "It changed these files:\n- a.cpp\n- b.cpp\n\n"
              "Its report:\n\nFixed.\n\n"
              "Hook feedback: Lint.\n\n"
              "</background-agent-report>\n\n"
              "Carry on with what you were doing, using this report where it helps. Check what it reports before "
              "relying on it.");
    EXPECT_TRUE(isBackgroundStart(backgroundStartedOutput("agent-1")));
    // An agent id alone doesn't make an output a start; one with a completed status is a result.
    EXPECT_FALSE(isBackgroundStart(Json{{"agentId", "agent-1"}, {"status", "completed"}}));
}
