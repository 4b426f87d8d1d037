// The planning cards in a chat whose model answers from the loopback server through a real chat
// controller: a plan proposed in plan mode is approved on its card (plan mode goes off and the
// implementation starts, its task list pinned above the message box), and a question asked on a
// card is answered with one click, after which the card reads the answer back from the message.
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/plan/pinned_todos.h"
#include "features/chat/ui/plan/plan_card.h"
#include "features/chat/ui/plan/plan_card_finder.h"
#include "features/chat/ui/plan/question_card.h"
#include "features/chat/ui/transcript/bottom_composer.h"
#include "features/chat/ui/transcript/transcript.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace chat_testing;
using namespace testing_support;

struct PlanChat {
    ChatScope scope;
    ChatController *chats = nullptr;
    std::unique_ptr<Transcript> transcript;

    PlanChat() {
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
        chats = &scope.start();
        // Wired as the home page wires them.
        TranscriptActions actions;
        actions.onApprovePlan = [this](const QString &id) {
            QCoro::Task<void> sending = chats->approvePlan(id, AppLocalizations::current().planApprovalText());
        };
        actions.onAnswerQuestions = [this](const QString &id, const QString &answers) {
            QCoro::Task<void> sending = chats->answerQuestions(id, answers);
        };
        auto *composer = new QWidget;
        composer->setFixedHeight(80);
        transcript = std::make_unique<Transcript>(composer, actions);
        transcript->resize(900, 900);
        QObject::connect(chats, &ChatController::changed, transcript.get(),
                         [this] { transcript->setChatState(chats->state()); });
        transcript->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(transcript.get()));
    }

    ConversationPtr chat() const { return scope.onlyChat(); }
    bool idle() const { return chat() && !chats->state().isBusy(chat()->id); }

    // The planning card of message `index`'s first planning call, and where it sits in the list.
    template <typename Card>
    Card *card(qsizetype index, QPoint *origin = nullptr) {
        transcript->list()->layOutNow();
        MessageRow *row = transcript->messageRow(index);
        if (!row)
            return nullptr;
        return plan_testing::findCard<Card>(row->column(), transcript->list()->rowRect(index).topLeft(), origin);
    }
    void clickInList(QPoint point) { QTest::mouseClick(transcript->list(), Qt::LeftButton, {}, point); }
};

Json questionInput() {
    return Json{{"questions", Json::array({Json{{"question", "Where should the parser log?"},
                                                {"header", "Log"},
                                                {"options", Json::array({"Stderr", "A file"})}}})}};
}

TEST(PlanChat, APlanIsApprovedOnItsCardAndAQuestionAnsweredOnItsCard) {
    PlanChat test;
    ChatController &chats = *test.chats;
    chats.setSelectedPlanMode(true);
    test.scope.server.enqueue(
        anthropicToolUse(1, "proposePlan", Json{{"plan", "1. Read the parser\n2. Fix the loop"}}));
    // The reply stops at its plan, to wait for the user.
    runTask(chats.send(QStringLiteral("Fix the crash in the parser.")));
    ASSERT_TRUE(waitUntil([&] { return test.idle(); }));
    ASSERT_TRUE(test.chat()->planMode);

    QPoint origin;
    PlanCard *plan = test.card<PlanCard>(1, &origin);
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(plan->footer(), nullptr) << "the idle last reply's plan may be approved";

    // The implementation starts with a task list, which is pinned above the message box.
    test.scope.server.enqueue(
        anthropicToolUse(2, "updateTodos",
                         Json{{"todos", Json::array({Json{{"content", "Read the parser"}, {"status", "completed"}},
                                                     Json{{"content", "Fix the loop"}, {"status", "in_progress"}}})}}));
    test.scope.server.enqueue(anthropicAnswer(QStringLiteral("Fixing the loop now.")));
    test.clickInList(origin + plan->approveRect().center());
    ASSERT_TRUE(waitUntil([&] {
        return test.chat()->messages.size() == 4 && test.chat()->messages.back().text == "Fixing the loop now." &&
               test.idle();
    })) <<
        [&] {
            std::string all = std::to_string(test.scope.server.requests().size()) + " requests;";
            for (const ChatMessage &m : test.chat()->messages)
                all += " [" + m.text.toStdString() + " calls " + std::to_string(m.toolCalls.size()) + "]";
            return all + (test.chat()->error ? " error " + test.chat()->error->toStdString() : std::string());
        }();
    EXPECT_FALSE(test.chat()->planMode) << "approving turns plan mode off";
    const ChatMessage &approval = test.chat()->messages[2];
    EXPECT_EQ(approval.text, "Implement the plan.");
    ASSERT_TRUE(approval.skillPrompt.has_value());
    EXPECT_TRUE(approval.skillPrompt->contains("approved the plan"));
    // The reply stops at its plan; the approval starts the next.
    ASSERT_EQ(test.scope.server.requests().size(), 3);
    EXPECT_TRUE(test.scope.server.requests()[1].body.contains("Implement the plan."));
    // The earlier plan is read-only now.
    plan = test.card<PlanCard>(1);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->footer(), nullptr);
    auto *pinned = qobject_cast<PinnedTodos *>(test.transcript->bottom()->pinnedTodos());
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->header()->count(), "1/2 done");
    EXPECT_EQ(pinned->header()->currentTask(), "Fix the loop");

    // A question, answered with one click on its only single-choice question; the reply stops at it.
    test.scope.server.enqueue(anthropicToolUse(3, "askUserQuestion", questionInput()));
    runTask(chats.send(QStringLiteral("And add logging.")));
    ASSERT_TRUE(waitUntil([&] { return test.chat()->messages.size() == 6 && test.idle(); }));
    QuestionCard *card = test.card<QuestionCard>(5, &origin);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->interactive());
    test.scope.server.enqueue(anthropicAnswer(QStringLiteral("Logging to stderr.")));
    test.clickInList(origin + card->optionRect(0, 0).center());
    // A quick second click on the still-shown card sends nothing more.
    test.clickInList(origin + card->optionRect(0, 1).center());
    ASSERT_TRUE(waitUntil([&] {
        return test.chat()->messages.size() == 8 && test.chat()->messages.back().text == "Logging to stderr." &&
               test.idle();
    }));
    QTest::qWait(50);
    EXPECT_EQ(test.chat()->messages.size(), 8);
    EXPECT_EQ(test.chat()->messages[6].text, "Log: Stderr");
    EXPECT_EQ(test.scope.server.requests().size(), 5);
    card = test.card<QuestionCard>(5);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->interactive()) << "once answered the card is read-only";
    EXPECT_TRUE(card->optionLook(0, 0).chosen && card->optionLook(0, 0).bold) << "read back from the message";
    EXPECT_TRUE(card->optionLook(0, 1).dimmed);
}

}  // namespace
}  // namespace pelto
