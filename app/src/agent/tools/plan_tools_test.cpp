// The planning tools as the model calls them and as the chat reads them back: what each tool
// refuses and with which sentence, the latest task list across a chat (a failed update does not
// replace it), and the answers line the question card writes and reads back, options that hold
// ", " included.
#include <gtest/gtest.h>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/todo_list.h"
#include "agent/tools/user_questions.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::tools;
using testing_support::runTask;

namespace {

// Builds a call as the chat keeps it, with name and input under `toolRequest`. Without the last
// argument the output stays empty, which stands for a call that hasn't run.
ToolCall callOf(const char *name, Json input, std::optional<Json> output = std::nullopt) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", "r"}, {"name", name}, {"input", std::move(input)}}}};
    call.output = std::move(output);
    return call;
}

// The registry must be declared before `tools`: members are initialised in order of declaration,
// and definePlanTools needs a registry that already exists.
struct PlanTools {
    genkit::ToolRegistry registry;
    std::vector<std::shared_ptr<const genkit::Tool>> tools = definePlanTools(registry);

    // Finds the tool by name and waits for its task, with an empty context. An unknown name
    // records a failure without ending the test, and the default JSON it returns then fails the
    // caller's comparison too.
    Json run(const char *name, const Json &input) const {
        for (const auto &tool : tools)
            if (tool->definition.name == QLatin1String(name))
                return runTask(tool->run(input, {}));
        ADD_FAILURE() << "no tool " << name;
        return {};
    }
};

// The list starts as an explicit array so that no items give `[]`; a default JSON value would be
// null, which isn't a list of tasks.
Json todosInput(std::initializer_list<std::pair<const char *, const char *>> items) {
    Json list = Json::array();
    for (const auto &[content, status] : items)
        list.push_back(Json{{"content", content}, {"status", status}});
    return Json{{"todos", list}};
}

// Wraps one question in the `questions` array the tool expects. `multiSelect` is left out, as the
// schema doesn't require it.
Json questionInput(Json options, const char *header = "Database") {
    Json question{{"question", "Which database?"}, {"options", std::move(options)}};
    if (header)
        question["header"] = header;
    return Json{{"questions", Json::array({question})}};
}

}  // namespace

TEST(PlanTools, AreDefinedInOrderWithTheirSchemasTypeFirst) {
    const PlanTools plan;
    ASSERT_EQ(plan.tools.size(), 3u);
    EXPECT_EQ(plan.tools[0]->definition.name, "proposePlan");
    EXPECT_EQ(plan.tools[1]->definition.name, "updateTodos");
    EXPECT_EQ(plan.tools[2]->definition.name, "askUserQuestion");
    const Json &todos = plan.tools[1]->definition.inputSchema;
    // Holds the schema to the order in which its keys were written: sorted by name, `properties`
    // would come before `type`.
    EXPECT_EQ(todos.begin().key(), "type");
    EXPECT_EQ(todos["properties"]["todos"]["items"]["properties"]["status"]["enum"],
              Json::array({"pending", "in_progress", "completed"}));
    const Json &question = plan.tools[2]->definition.inputSchema["properties"]["questions"]["items"];
    EXPECT_EQ(question["required"], Json::array({"question", "header", "options"}));
    EXPECT_EQ(question["properties"]["header"]["description"],
              "A label of one to three words for it, like \"Database\".");
    EXPECT_EQ(question["properties"]["options"]["minItems"], 2);
}

// Compares the whole result, so a refusal must hold the error sentence and nothing else.
TEST(PlanTools, RefuseWhatTheyCannotShowWithASentenceForTheModel) {
    const PlanTools plan;
    // Plain strings are valid options, so cases that use this pair fail for another reason than
    // their options.
    const Json twoOptions = Json::array({"Postgres", "SQLite"});
    // Five copies of a valid question, one over the limit of four, so the length of the list is
    // the one thing to refuse.
    const Json five = Json{
        {"questions", Json::array({questionInput(twoOptions)["questions"][0], questionInput(twoOptions)["questions"][0],
                                   questionInput(twoOptions)["questions"][0], questionInput(twoOptions)["questions"][0],
                                   questionInput(twoOptions)["questions"][0]})}};
    // Positions in the sentences count from 1, so a blank second task is "Task 2". Statuses must
    // match exactly: both `in progress` with a space and `IN_PROGRESS` are refused. The last case
    // lacks a header as well, but the sentence it gets is about the question's text.
    const struct {
        const char *tool;
        Json input;
        const char *error;
    } cases[] = {
        {"proposePlan", Json{{"plan", "  \n "}}, "`plan` is required."},
        {"proposePlan", Json{{"plan", 3}}, "`plan` is required."},
        {"updateTodos", Json{{"todos", "all of it"}}, "`todos` must be a list of tasks."},
        {"updateTodos", todosInput({{"Read", "completed"}, {"   ", "pending"}}), "Task 2 needs its `content`."},
        {"updateTodos", todosInput({{"Read", "in progress"}}),
         "Task 1's `status` must be `pending`, `in_progress` or `completed`."},
        {"updateTodos", todosInput({{"Read", "IN_PROGRESS"}}),
         "Task 1's `status` must be `pending`, `in_progress` or `completed`."},
        {"askUserQuestion", Json{{"questions", Json::array()}}, "`questions` must be a list of one to four questions."},
        {"askUserQuestion", five, "`questions` must be a list of one to four questions."},
        {"askUserQuestion", questionInput(Json::array({"Postgres"})), "Question 1 needs two to four `options`."},
        {"askUserQuestion", questionInput(Json::array({"Postgres", Json{{"description", "no label"}}})),
         "Each option of question 1 needs its `label`."},
        {"askUserQuestion", Json{{"questions", Json::array({Json{{"question", " "}, {"options", twoOptions}}})}},
         "Question 1 needs its `question`."},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.error);
        EXPECT_EQ(plan.run(each.tool, each.input), (Json{{"error", each.error}}));
    }
}

TEST(PlanTools, AcknowledgeWhatTheyShow) {
    const PlanTools plan;
    EXPECT_EQ(plan.run("proposePlan", Json{{"plan", "1. Read\n2. Fix"}}),
              (Json{{"proposed", true}, {"note", "The user sees the plan now. Wait for their answer."}}));
    EXPECT_EQ(plan.run("updateTodos", todosInput({{"Read", "completed"}, {"Fix", "in_progress"}})),
              (Json{{"total", 2}, {"completed", 1}}));
    // An empty list is valid input: it is how the model clears its tasks.
    EXPECT_EQ(plan.run("updateTodos", todosInput({})), (Json{{"total", 0}, {"completed", 0}}));
    EXPECT_EQ(plan.run("askUserQuestion", questionInput(Json::array({"Postgres", "SQLite"}))),
              (Json{{"asked", 1}, {"note", "The user sees the questions now. Wait for their answers."}}));
}

// Searches a chat whose newest calls don't count, so latestTodos has to go back past them to the
// earlier message.
TEST(PlanTools, TheLatestTaskListIsTheLastOneThatSucceeded) {
    const Json first = todosInput({{"Read the code", "completed"}, {"Fix the bug", "in_progress"}});
    ChatMessage earlier(ChatRole::model, {});
    earlier.toolCalls = {callOf("updateTodos", first, Json{{"total", 2}, {"completed", 1}})};
    ChatMessage later(ChatRole::model, {});
    // Neither call may replace the first list: one has an error as its output, the other has no
    // output because it never ran. The second has valid input, so it must be passed over for its
    // missing output alone.
    later.toolCalls = {callOf("updateTodos", todosInput({{"Oops", "later"}}), Json{{"error", "bad"}}),
                       callOf("updateTodos", todosInput({{"Never ran", "pending"}}))};
    const std::vector<ChatMessage> chat{ChatMessage(ChatRole::user, "fix it"), earlier, later};

    const std::optional<std::vector<TodoItem>> latest = latestTodos(chat);
    ASSERT_TRUE(latest);
    EXPECT_EQ(*latest, (std::vector<TodoItem>{{"Read the code", TodoStatus::completed},
                                              {"Fix the bug", TodoStatus::inProgress}}));
    // "Fix the bug" is still in progress, which is enough to make the list unfinished.
    EXPECT_TRUE(unfinishedTodos(chat));
    EXPECT_EQ(todosReminderPrompt(*latest),
              "Your task list (from `updateTodos`) is:\n- [completed] Read the code\n- [in_progress] Fix the bug");

    // A successful call with no tasks does replace the earlier list. latestTodos then gives a
    // present but empty list, which differs from giving none at all.
    ChatMessage emptied(ChatRole::model, {});
    emptied.toolCalls = {callOf("updateTodos", todosInput({}), Json{{"total", 0}, {"completed", 0}})};
    const std::vector<ChatMessage> cleared{earlier, emptied};
    ASSERT_TRUE(latestTodos(cleared));
    EXPECT_TRUE(latestTodos(cleared)->empty());
    EXPECT_FALSE(unfinishedTodos(cleared)) << "an empty list leaves nothing unfinished";
}

TEST(PlanTools, PlansAndQuestionsCountOnceTheirCallRanWithoutError) {
    const Json plan{{"plan", "1. Read"}};
    // The plan can be read before the call has run, so the chat can show it while isProposedPlan
    // is still false.
    EXPECT_EQ(planOf(callOf("proposePlan", plan)), QStringLiteral("1. Read"));
    EXPECT_FALSE(isProposedPlan(callOf("proposePlan", plan))) << "not run yet";
    EXPECT_TRUE(isProposedPlan(callOf("proposePlan", plan, Json{{"proposed", true}})));
    // planOf would return the blank text here; the error in the output is what makes the call no
    // proposed plan.
    EXPECT_FALSE(isProposedPlan(callOf("proposePlan", Json{{"plan", " "}}, Json{{"error", "`plan` is required."}})));
    // The same input under another tool's name gives no plan, since planOf checks the name first.
    EXPECT_FALSE(planOf(callOf("updateTodos", plan)));

    // One option is an object with spaces around its texts, the other a bare string. Both come
    // back as options: the first trimmed to "Postgres" and "Scales", the second with an empty
    // description.
    const Json asked =
        questionInput(Json::array({Json{{"label", " Postgres "}, {"description", " Scales "}}, "SQLite"}));
    const std::optional<std::vector<UserQuestion>> waiting = questionsOf(callOf("askUserQuestion", asked));
    ASSERT_TRUE(waiting) << "a question shows while its call has not run";
    EXPECT_EQ(waiting->front().options, (std::vector<QuestionOption>{{"Postgres", "Scales"}, {"SQLite", ""}}));
    EXPECT_FALSE(isAskedQuestion(callOf("askUserQuestion", asked)));
    EXPECT_TRUE(isAskedQuestion(callOf("askUserQuestion", asked, Json{{"asked", 1}})));
    // Unlike planOf, questionsOf does look at the output: a failed call gives no questions, even
    // though its input is valid.
    EXPECT_FALSE(questionsOf(callOf("askUserQuestion", asked, Json{{"error", "no"}})));
}

TEST(PlanTools, AnswersAreWrittenAndReadBackLineByLine) {
    // One option holds the separator ", " and starts with the text of another option, so splitting
    // the line at commas would read "Linux, macOS" as two answers.
    const UserQuestion places{
        "Where should it run?", "Places", {{"Linux", ""}, {"Linux, macOS", ""}, {"Windows", ""}}, true};
    // With an empty header, the question's own text starts its line in the message.
    const UserQuestion unlabelled{"Keep the old API?", "", {{"Yes", ""}, {"No", ""}}, false};
    // No case answers this question, so its entry must stay empty throughout.
    const UserQuestion missing{"Which license?", "License", {{"MIT", ""}, {"GPL", ""}}, false};
    const std::vector<UserQuestion> questions{places, unlabelled, missing};

    // Answers belong to questions by position. "BSD" is no option but the user's own word, and is
    // joined to the chosen label with the same separator.
    const QString written = answersMessage({places, unlabelled}, {{"Linux, macOS", "BSD"}, {"No"}});
    EXPECT_EQ(written, "Places: Linux, macOS, BSD\nKeep the old API?: No");

    // nullopt means that no line was found for the question. The last case fails both: "places"
    // differs in case from the header, and the other line lacks the colon. A line may end in
    // "\r\n" as well as "\n".
    const struct {
        const char *text;
        std::optional<QStringList> places;
        std::optional<QStringList> unlabelled;
    } cases[] = {
        // The longer option wins over the shorter one it starts with; the user's word stays apart.
        {"Places: Linux, macOS, BSD\nKeep the old API?: No", QStringList{"Linux, macOS", "BSD"}, QStringList{"No"}},
        {"Places: Linux\r\nKeep the old API?: Yes", QStringList{"Linux"}, QStringList{"Yes"}},
        {"Places: Windows, Linux", QStringList{"Windows", "Linux"}, std::nullopt},
        // Own words before an option swallow the rest of the line.
        {"Places: Anywhere, Linux", QStringList{"Anywhere, Linux"}, std::nullopt},
        {"places: Linux\nKeep the old API? No", std::nullopt, std::nullopt},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        const std::vector<std::optional<QStringList>> read = answersIn(questions, QString::fromUtf8(each.text));
        // The result has one entry for each question, answered or not, so its indexes match
        // `questions`.
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read[0], each.places);
        EXPECT_EQ(read[1], each.unlabelled);
        EXPECT_EQ(read[2], std::nullopt);
    }
}
