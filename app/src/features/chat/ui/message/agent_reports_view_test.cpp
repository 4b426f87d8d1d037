// Background agents in the transcript: the reports of ended agents and the row of an agent that
// waits for the user's answer.
#include "features/chat/ui/message/agent_reports_view.h"

#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/tool/tool_approval_block.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

using namespace pelto;

namespace {

// Id, task and report text are fixed, so two reports with the same status and description compare
// equal. The test that updates with the same reports depends on it.
AgentReport reportOf(const QString &status, const QString &description) {
    return AgentReport{"agent-1", description, "task", status, "The tests pass now."};
}

}  // namespace

TEST(AgentReportsView, EachReportSaysHowItsAgentEnded) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    struct Case {
        AgentReport report;
        QString text;
        QColor colour;
    } cases[] = {
        {reportOf("completed", "Fix the tests"), "Background agent finished: Fix the tests",
         scheme.dark ? QColor(0xFF3FB950u) : QColor(0xFF1A7F37u)},
        {reportOf("stopped", "Fix the tests"), "Background agent stopped: Fix the tests", scheme.outline},
        {reportOf("failed", ""), "Background agent failed: ", scheme.error},
        {reportOf("exploded", "Odd"), "Background agent failed: Odd", scheme.error},  // an unknown status
    };
    for (const Case &c : cases) {
        AgentReportRow row(c.report);
        EXPECT_EQ(row.statusText(), c.text);
        EXPECT_EQ(row.statusColor(), c.colour) << c.text.toStdString();
    }
}

TEST(AgentReportsView, ALineOpensToTheReport) {
    auto element = std::make_unique<AgentReportsView>(
        std::vector<AgentReport>{reportOf("completed", "Fix the tests"), reportOf("failed", "Lint")});
    // The view takes the element over; this pointer is good for as long as the view lives.
    AgentReportsView *reports = element.get();
    PaintedElementView view(std::move(element));
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(reports->rows().size(), 2u);
    // Taken before the click, to compare with the open height afterwards.
    const int closed = reports->heightForWidth(600);
    // The first line starts at y = 4 and is at least 16 + 12 = 28 high, so y = 14 falls on it
    // whatever the font.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 14));
    EXPECT_TRUE(reports->rows()[0]->expanded());
    EXPECT_FALSE(reports->rows()[1]->expanded());
    EXPECT_GT(reports->heightForWidth(600), closed);
    // The same reports again keep what is open.
    reports->update({reportOf("completed", "Fix the tests"), reportOf("failed", "Lint")});
    // Rows made anew would start closed, so an open one shows that update() kept them.
    EXPECT_TRUE(reports->rows()[0]->expanded());
}

// Builds the card from the same agent without and then with a sub-call, since the constructor
// alone decides whether there is anything to show.
TEST(BackgroundApprovalCard, ShowsTheWaitingCallOrNothing) {
    runtime::BackgroundAgent agent;
    agent.agentId = "agent-2";
    agent.description = "Update the docs";
    agent.call = testing_calls::callOf("task", {{"description", "Update the docs"}});
    // Declared before the cards, because their answer callback writes to it by reference.
    std::vector<ToolAnswer> answers;
    const auto answer = [&](ToolAnswer chosen) { answers.push_back(chosen); };

    // The sub-call was just answered: nothing until the chat state drops the row.
    BackgroundApprovalCard empty(agent, answer, QString("/p"));
    EXPECT_EQ(empty.card(), nullptr);
    EXPECT_EQ(empty.heightForWidth(600), 0);

    agent.call.subCall =
        std::make_shared<const ToolCall>(testing_calls::callOf("runTerminalCommand", {{"command", "make docs"}}));
    BackgroundApprovalCard card(agent, answer, QString("/p"));
    EXPECT_EQ(card.headerText(), "Background agent “Update the docs” asks to:");
    ASSERT_NE(card.card(), nullptr);
    EXPECT_GT(card.heightForWidth(600), 60);
    const ToolApprovalBlock *block = card.card()->approval();
    ASSERT_NE(block, nullptr) << "the call's card asks with its answers";
    // Runs the last button's action directly. The test asks only that some answer comes, not
    // which, and waits because it may come through the event loop.
    block->buttons().back().action();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }));
}
