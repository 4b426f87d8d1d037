// The plan card and the task lists: the plan's footer only with its action, the reply's task list
// and the list pinned above the message box (its count, its current task, opening upward and
// scrolling past 200 px), and which card each planning call gets.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/plan/pinned_todos.h"
#include "features/chat/ui/plan/plan_card.h"
#include "features/chat/ui/plan/plan_panels.h"
#include "features/chat/ui/plan/question_card.h"
#include "features/chat/ui/plan/todo_list_view.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/transcript/reply_text_element.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

using namespace pelto;
using testing_calls::callOf;
using tools::TodoItem;
using tools::TodoStatus;

namespace {

// The language and theme are set through static calls, so each test runs this first: the expected
// texts are the English ones, and a card reads its colours from the current theme.
void english() {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
}

// Turns brace-written pairs into the list the widgets take. The texts are read as UTF-8, and the
// order is kept, which matters where the current task is looked up.
std::vector<TodoItem> tasks(std::initializer_list<std::pair<const char *, TodoStatus>> items) {
    std::vector<TodoItem> list;
    for (const auto &[content, status] : items)
        list.push_back({QString::fromUtf8(content), status});
    return list;
}

TEST(PlanCard, OffersApprovalOnlyWithItsAction) {
    english();
    int approved = 0;
    auto element =
        std::make_unique<PlanCard>(makeReplyTextElement("1. Read the parser\n2. Fix the loop"), [&] { ++approved; });
    // The view takes over the element on the next line, so the plain pointer has to be taken
    // before the move. It stays usable as long as the view lives.
    PlanCard *card = element.get();
    PaintedElementView view(std::move(element));
    // The plan's text wraps, so its height can only be asked for a known width, here the same 600
    // the view gets.
    view.resize(600, view.heightForWidth(600));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // This one is an ASSERT because the lines below go through the pointer.
    ASSERT_NE(card->footer(), nullptr);
    EXPECT_TRUE(card->waiting());
    EXPECT_EQ(card->footer()->hint(), "To change it, say what to change below.");
    EXPECT_EQ(card->footer()->button().label, "Approve and implement");
    EXPECT_TRUE(card->footer()->enabled());
    // The card is the view's own element, so its rectangle is used as view coordinates with no
    // offset added.
    QTest::mouseClick(&view, Qt::LeftButton, {}, card->approveRect().center());
    EXPECT_EQ(approved, 1);

    // Without the action: no footer, the ordinary outline, the same plan.
    const int withFooter = view.heightForWidth(600);
    // takePlan() gives up the card's text element so that it can be reused for the same plan. It
    // runs while the arguments are evaluated, before update() puts the element back. The null
    // callback is what removes the footer.
    card->update(makeReplyTextElement("1. Read the parser\n2. Fix the loop", card->takePlan()), nullptr);
    EXPECT_EQ(card->footer(), nullptr);
    EXPECT_FALSE(card->waiting());
    EXPECT_EQ(card->approveRect(), QRect());
    // Plan text and width are the same in both measurements, so the lost height is the footer's.
    EXPECT_LT(view.heightForWidth(600), withFooter);
}

TEST(TodoListView, CountsTheDoneTasksEvenWhenAllAreDone) {
    english();
    TodoListView list(
        tasks({{"Read", TodoStatus::completed}, {"Fix", TodoStatus::inProgress}, {"Test", TodoStatus::pending}}));
    EXPECT_EQ(list.heading().title(), "Tasks");
    EXPECT_EQ(list.heading().note(), "1/3 done");
    list.setTodos(
        tasks({{"Read", TodoStatus::completed}, {"Fix", TodoStatus::completed}, {"Test", TodoStatus::completed}}));
    EXPECT_EQ(list.heading().note(), "3/3 done");
    // A long task wraps rather than being cut: the list grows with it and has no scrolling.
    const int short_ = list.heightForWidth(400);
    // Three tasks again, as in the list measured before, so the extra height checked below comes
    // from the long text wrapping and not from another row.
    list.setTodos(tasks({{"Read", TodoStatus::completed},
                         {"Fix the loop that reads the whole file again for every line it parses, and keep its "
                          "output the same",
                          TodoStatus::inProgress},
                         {"Test", TodoStatus::pending}}));
    EXPECT_GT(list.heightForWidth(400), short_ + 15);
}

TEST(PinnedTodos, ShowsTheCurrentTaskCollapsedAndOpensUpward) {
    english();
    // The first task in progress is the current one, even after pending ones.
    PinnedTodos pinned(tasks({{"Read", TodoStatus::completed},
                              {"Plan", TodoStatus::pending},
                              {"Fix", TodoStatus::inProgress},
                              {"Test", TodoStatus::inProgress}}));
    // The height hint follows the state of the panel. Taken here, before any click, it is the
    // collapsed one.
    pinned.resize(600, pinned.sizeHint().height());
    pinned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pinned));
    EXPECT_FALSE(pinned.expanded());
    EXPECT_EQ(pinned.header()->count(), "1/4 done");
    EXPECT_EQ(pinned.header()->currentTask(), "Fix");
    EXPECT_FALSE(pinned.list()->isVisible());
    const int collapsed = pinned.sizeHint().height();
    // A click on the header toggles the panel: this one opens it, and the same click further down
    // closes it again.
    QTest::mouseClick(pinned.header(), Qt::LeftButton);
    EXPECT_TRUE(pinned.expanded());
    EXPECT_TRUE(pinned.list()->isVisible());
    EXPECT_EQ(pinned.header()->currentTask(), QString()) << "the open list shows every task instead";
    EXPECT_GT(pinned.sizeHint().height(), collapsed);
    // A new list keeps the panel open; without tasks in progress the first pending one is current.
    pinned.setTodos(
        tasks({{"Read", TodoStatus::completed}, {"Plan", TodoStatus::pending}, {"Ship", TodoStatus::pending}}));
    EXPECT_TRUE(pinned.expanded());
    // Closing brings the current task back into the header. None is in progress now, so the search
    // falls through to the pending ones and takes Plan, which comes before Ship.
    QTest::mouseClick(pinned.header(), Qt::LeftButton);
    EXPECT_EQ(pinned.header()->currentTask(), "Plan");
}

TEST(PinnedTodos, AListTallerThan200PixelsScrollsInItsArea) {
    english();
    std::vector<TodoItem> many;
    // Thirty rows are far more than fit into 200 px. The first three are completed and the other
    // 27 pending.
    for (int i = 0; i < 30; ++i)
        many.push_back({QStringLiteral("Task number %1").arg(i), i < 3 ? TodoStatus::completed : TodoStatus::pending});
    PinnedTodos pinned(many);
    pinned.resize(600, 300);
    pinned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pinned));
    pinned.setExpanded(true);
    // Opening changes the height hint, so the resize must come after setExpanded(). Pending layout
    // events are then run before any height is read.
    pinned.resize(600, pinned.sizeHint().height());
    QApplication::processEvents();
    EXPECT_EQ(pinned.list()->height(), PinnedTodos::kMaxListHeight);
    QScrollBar *bar = pinned.list()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "the rows reach past the area";
    // A scroll bar clamps its value to its range. With a maximum above 0, reaching it shows that
    // the last rows can be scrolled into view.
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
    // A short list takes only the room its rows need.
    pinned.setTodos(tasks({{"Read", TodoStatus::completed}, {"Fix", TodoStatus::pending}}));
    // No resize and no event run come between setTodos() and this check, so the list has to give
    // up its height within the call.
    EXPECT_LT(pinned.list()->height(), PinnedTodos::kMaxListHeight);
}

// Runs a table of calls through planPanelFor() and checks two things for each: the type of card
// that comes back, and whether a plan or question card may act.
TEST(PlanPanels, EachPlanningCallGetsItsCardAndItsActionOnlyWhenItMayAct) {
    english();
    const Json plan{{"plan", "1. Read\n2. Fix"}};
    // The options are bare strings here, not objects, and the input still has to read as a valid
    // question.
    const Json asked{
        {"questions",
         Json::array({Json{{"question", "Which one?"}, {"header", "Pick"}, {"options", Json::array({"A", "B"})}}})}};
    const Json todos{{"todos", Json::array({Json{{"content", "Read"}, {"status", "in_progress"}}})}};
    enum class Card { none, plan, questions, todos };
    // `what` is printed when a case fails. `acts` is compared only for plan and question cards, so
    // its value has no effect in the other rows.
    struct Case {
        const char *what;
        ToolCall call;
        bool generating;
        Card card;
        bool acts;
    };
    const Json ok{{"ok", true}};
    // An output object with an "error" key is what marks a call as failed; its text plays no part.
    const Json failed{{"error", "No."}};
    // The rows come in groups. A call without an output still shows its card but may not act, a
    // failed one or one with unusable input shows none, and the blank plan counts as unusable
    // because "  \n" trims to nothing.
    const std::vector<Case> cases = {
        {"a shown plan", callOf("proposePlan", plan, ok), false, Card::plan, true},
        {"a plan while the reply is written", callOf("proposePlan", plan, ok), true, Card::plan, false},
        {"a plan that has not run", callOf("proposePlan", plan), false, Card::plan, false},
        {"a blank plan", callOf("proposePlan", Json{{"plan", "  \n"}}, ok), false, Card::none, false},
        {"a plan that failed", callOf("proposePlan", plan, failed), false, Card::none, false},
        {"asked questions", callOf("askUserQuestion", asked, ok), false, Card::questions, true},
        {"questions not yet asked", callOf("askUserQuestion", asked), false, Card::questions, false},
        {"questions whose input does not read", callOf("askUserQuestion", Json{{"questions", 3}}, ok), false,
         Card::none, false},
        {"a task list", callOf("updateTodos", todos, ok), false, Card::todos, false},
        {"an empty task list", callOf("updateTodos", Json{{"todos", Json::array()}}, ok), false, Card::none, false},
        {"a task list that failed", callOf("updateTodos", todos, failed), false, Card::none, false},
        {"another tool", callOf("readFile", Json{{"path", "a"}}, ok), false, Card::none, false},
    };
    for (const Case &c : cases) {
        bool approved = false;
        QString answered;
        PlanPanelInputs inputs;
        // Only a pointer is stored, which is fine because the table outlives the loop.
        inputs.call = &c.call;
        inputs.generating = c.generating;
        // Both callbacks are given in every case, so a card that may not act was held back by
        // planPanelFor() itself and not by a missing callback.
        inputs.onApprovePlan = [&] { approved = true; };
        inputs.onAnswerQuestions = [&](const QString &answers) { answered = answers; };
        std::unique_ptr<PaintedElement> panel = planPanelFor(inputs);
        // A dynamic_cast of null gives null, so a call without a panel falls through all three
        // casts to Card::none.
        auto *planCard = dynamic_cast<PlanCard *>(panel.get());
        auto *questionCard = dynamic_cast<QuestionCard *>(panel.get());
        const Card got = planCard                                    ? Card::plan
                         : questionCard                              ? Card::questions
                         : dynamic_cast<TodoListView *>(panel.get()) ? Card::todos
                                                                     : Card::none;
        EXPECT_EQ(got, c.card) << c.what;
        if (planCard)
            EXPECT_EQ(planCard->footer() != nullptr, c.acts) << c.what;
        if (questionCard)
            EXPECT_EQ(questionCard->interactive(), c.acts) << c.what;
    }
}

TEST(PlanPanels, AQuestionCardIsKeptAcrossRebuildsAndReadsTheAnswersBack) {
    english();
    const ToolCall call =
        callOf("askUserQuestion",
               Json{{"questions", Json::array({Json{{"question", "Which one?"},
                                                    {"header", "Pick"},
                                                    {"options", Json::array({"Alpha", "Beta", "Gamma"})},
                                                    {"multiSelect", true}}})}},
               Json{{"asked", 1}});
    PlanPanelInputs inputs;
    inputs.call = &call;
    // The callback does nothing, but it is not empty, and that is enough to make the card
    // interactive.
    inputs.onAnswerQuestions = [](const QString &) {};
    std::unique_ptr<PaintedElement> panel = planPanelFor(inputs);
    auto *card = dynamic_cast<QuestionCard *>(panel.get());
    ASSERT_NE(card, nullptr);
    // Kept only to compare addresses: the same address after a rebuild means that the card was
    // updated in place.
    const QuestionCard *before = card;
    // The row is built again with the same call: the same card, so its picks and words stay.
    panel = planPanelFor(inputs, std::move(panel));
    // Ownership went into the call and came back out, so equal pointers rule out a replacement
    // card.
    ASSERT_EQ(panel.get(), before);
    // The user's answers message follows the reply: read-only, read back from the text.
    inputs.onAnswerQuestions = nullptr;
    // The text after the header "Pick" splits into Beta, Gamma and "and a delta". The first two
    // are labels, options 1 and 2, and the third matches none, so it is shown as the user's own
    // words.
    inputs.answerText = QStringLiteral("Pick: Beta, Gamma, and a delta");
    panel = planPanelFor(inputs, std::move(panel));
    card = dynamic_cast<QuestionCard *>(panel.get());
    ASSERT_EQ(card, before);
    EXPECT_FALSE(card->interactive());
    EXPECT_TRUE(card->optionLook(0, 1).bold);
    EXPECT_TRUE(card->optionLook(0, 2).bold);
    // Alpha, option 0, is not in the message, so it is dimmed beside the two chosen ones.
    EXPECT_TRUE(card->optionLook(0, 0).dimmed);
    EXPECT_EQ(card->ownWordsShown(0), "and a delta");
}

}  // namespace
