// Background subagents of a chat: ids, how a work's end becomes a status, reports, and what the
// check tool shows the model.
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "agent/runtime/background_agents.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::runtime;
using testing_support::waitUntil;

namespace {

ToolCall taskCall(const Json &input = Json{{"task", "look"}}) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", ""}, {"name", "task"}, {"input", input}}}};
    call.round = 1;
    call.offset = 3;
    return call;
}

BackgroundWork returning(Json result) {
    return [result](BackgroundAgentRun) -> QCoro::Task<Json> {
        QCoro::Task<> later = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await later;
        co_return result;
    };
}

// Works until stopped, then returns what a stopped subagent returns: no summary.
QCoro::Task<Json> untilStopped(BackgroundAgentRun run) {
    if (run.isActive()) {
        auto stopped = qCoro(run.cancel.get(), &llm::CancelToken::cancelled);
        co_await stopped;
    }
    co_return Json{{"toolUses", 4}};
}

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
    const QString empty = r.agents.start(taskCall(), " ", "explorer", returning(Json{{"toolUses", 2.7}}));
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

    ASSERT_TRUE(waitUntil([&] { return r.reports.size() == 3; }));
    EXPECT_EQ(r.agents[done]->status, BackgroundAgentStatus::completed);
    EXPECT_EQ(r.agents[empty]->status, BackgroundAgentStatus::failed);
    EXPECT_EQ(r.agents[empty]->toolUses(), 2);
    EXPECT_EQ(r.agents[thrown]->status, BackgroundAgentStatus::failed);
    EXPECT_EQ(r.agents[thrown]->toJson(), Json({{"agentId", "agent-3"},
                                                {"tool", "task"},
                                                {"description", "Boom"},
                                                {"status", "failed"},
                                                {"toolUses", 0},
                                                {"error", "disk full"}}));
    EXPECT_EQ(r.agents[done]->toJson()["report"], "All read.");
    EXPECT_EQ(r.agents[done]->toJson()["changedFiles"], Json({"a.cpp"}));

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

    BackgroundAgent shown = *r.agents[running];
    shown.result = Json{{"summary", "old"}, {"error", "old"}};
    EXPECT_EQ(
        shown.toJson(),
        Json({{"agentId", running}, {"tool", "task"}, {"description", "two"}, {"status", "running"}, {"toolUses", 0}}));
}

TEST(BackgroundAgents, UpdatesApplyOnlyWhileRunning) {
    Recorder r;
    std::function<void(const std::function<ToolCall(const ToolCall &)> &)> update;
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
        changed.subCall = std::make_shared<const ToolCall>(taskCall());
        return changed;
    });
    EXPECT_EQ(r.agents[id]->call.progress, "reading");
    EXPECT_EQ(r.agents[id]->toJson()["waitingForUser"], "Its call to task waits for the user to allow it.");
    ASSERT_TRUE(waitUntil([&] { return !r.reports.empty(); }));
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
    ToolCall reordered = taskCall(Json{{"subagent", "y"}, {"task", "x"}});
    EXPECT_TRUE(isSameCall(a, taskCall(Json{{"task", "x"}, {"subagent", "y"}})));
    EXPECT_FALSE(isSameCall(a, reordered));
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
