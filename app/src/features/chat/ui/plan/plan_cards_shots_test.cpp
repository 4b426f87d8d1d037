// Pictures of every look of the planning cards, for looking at: the plan with and without its
// approval, the task list, a question card untouched, picked and typed in, answered and read-only,
// and the pinned list collapsed and open, in both languages and both themes, at the transcript's
// column width and at a narrow one; and a chat that shows them in the transcript. Runs only when
// PELTO_PLAN_SHOTS names a folder to write them to (under Xvfb).
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/ui/plan/painted_line_field.h"
#include "features/chat/ui/plan/pinned_todos.h"
#include "features/chat/ui/plan/plan_card.h"
#include "features/chat/ui/plan/question_card.h"
#include "features/chat/ui/plan/todo_list_view.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/transcript/bottom_composer.h"
#include "features/chat/ui/transcript/reply_text_element.h"
#include "features/chat/ui/transcript/transcript.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

using namespace pelto;
using tools::TodoItem;
using tools::TodoStatus;
using tools::UserQuestion;

namespace {

// Picks one of two texts, so each sample can carry its English and Chinese wording side by side.
// The literals are read as UTF-8.
struct Words {
    bool zh;
    QString operator()(const char *en, const char *zh_) const { return QString::fromUtf8(zh ? zh_ : en); }
};

// Markdown with a numbered list, bold text and a code span, so the plan card is pictured with more
// than plain paragraphs. Both wordings have the same three steps.
QString planText(const Words &t) {
    return t(
        "1. **Read** `parser.cpp` and find where the loop re-reads the file.\n"
        "2. Keep the file's lines in one buffer and walk it once.\n"
        "3. Add a test with a 10 MB file.",
        "1. **閱讀** `parser.cpp`，找出迴圈重新讀取檔案的地方。\n"
        "2. 把檔案的每一行放進同一個緩衝區，只走訪一次。\n"
        "3. 加上一個使用 10 MB 檔案的測試。");
}

// Covers all three states used here: one task completed, one in progress and two pending. The task
// in progress is long on purpose of layout: the pinned header has to elide it when it outgrows the
// line. Since unfinished tasks remain, the list also meets what PinnedTodos expects of its input.
std::vector<TodoItem> todos(const Words &t) {
    return {{t("Read the parser", "閱讀剖析器"), TodoStatus::completed},
            {t("Keep the lines in one buffer and walk it once, without reading the file again for every line",
               "把每一行放進同一個緩衝區並只走訪一次，不再為每一行重新讀取檔案"),
             TodoStatus::inProgress},
            {t("Add a test with a 10 MB file", "加上 10 MB 檔案的測試"), TodoStatus::pending},
            {t("Update the changelog", "更新變更紀錄"), TodoStatus::pending}};
}

// The first question leaves multiSelect at its default and describes both options. The second
// allows several picks and has two options with an empty description, so both option layouts get
// into the picture.
std::vector<UserQuestion> questions(const Words &t) {
    UserQuestion log;
    log.header = t("Log", "記錄");
    log.question = t("Where should the parser log its warnings?", "剖析器的警告要記錄在哪裡？");
    log.options = {{t("Stderr", "標準錯誤"), t("Printed where the command runs.", "顯示在執行指令的地方。")},
                   {t("A file", "檔案"), t("Kept in the project's log folder.", "保存在專案的 log 資料夾。")}};
    UserQuestion extras;
    extras.header = t("Extras", "其他");
    extras.question = t("What else should the change cover?", "這次修改還要涵蓋什麼？");
    extras.multiSelect = true;
    extras.options = {{t("Benchmarks", "效能測試"), t("A run of the parser bench.", "執行剖析器的效能測試。")},
                      {t("Docs", "文件"), {}},
                      {t("Changelog", "變更紀錄"), {}}};
    return {log, extras};
}

// Adding the view to the layout makes the sheet's page its parent, so the page deletes it along
// with the element inside.
PaintedElementView *viewOf(std::unique_ptr<PaintedElement> element, QVBoxLayout *column) {
    auto *view = new PaintedElementView(std::move(element));
    column->addWidget(view);
    return view;
}

// An action that does nothing is enough to make the card interactive; without one,
// onAnswerQuestions stays unset. The returned pointer is taken before the card moves into its
// view, and is valid as long as that view lives.
QuestionCard *questionCard(const Words &t, bool interactive, std::optional<GivenAnswers> answers, QVBoxLayout *column) {
    QuestionCardInputs inputs;
    inputs.questions = questions(t);
    if (interactive)
        inputs.onAnswerQuestions = [](const QString &) {};
    inputs.answers = std::move(answers);
    auto card = std::make_unique<QuestionCard>(std::move(inputs));
    QuestionCard *made = card.get();
    viewOf(std::move(card), column);
    return made;
}

// A page of the transcript's surface with a column of cards, shown at a width.
struct Sheet {
    QWidget page;
    QVBoxLayout *column;

    // The surface colour is read from the theme here, so the theme has to be installed before a
    // Sheet is made. The style names the page by its object name, which keeps the background from
    // applying to the cards.
    Sheet() {
        page.setObjectName(QStringLiteral("planSheet"));
        page.setStyleSheet(
            QStringLiteral("#planSheet { background: %1; }").arg(AppTheme::current().scheme().surface.name()));
        column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 8, 16, 16);
        column->setSpacing(0);
    }
    // Call this once, after all cards have been added, since the stretch has to come last to hold
    // them at the top.
    void show(int width) {
        column->addStretch();
        // The extra 32 are the left and right margins of 16, so the cards come out exactly `width`
        // wide. The page starts 2000 high and shrinks to its size hint only after it is shown.
        page.resize(width + 32, 2000);
        page.show();
        // A failed expectation is recorded, but the sheet still goes on to be drawn and saved.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.resize(width + 32, page.sizeHint().height());
        QTest::qWait(100);
    }
};

// Every card look in one column of the given width.
void cardSheets(const QString &folder, const QString &name, const Words &t, int width) {
    Sheet sheet;
    // The empty lambda makes the std::function count as set, so this card gets its footer and
    // accent outline. The nullptr in the next card leaves it unset, which gives the read-only
    // look.
    viewOf(std::make_unique<PlanCard>(makeReplyTextElement(planText(t)), [] {}), sheet.column);
    viewOf(std::make_unique<PlanCard>(makeReplyTextElement(planText(t)), nullptr), sheet.column);
    viewOf(std::make_unique<TodoListView>(todos(t)), sheet.column);
    questionCard(t, true, std::nullopt, sheet.column);
    sheet.show(width);
    // For the English light run at 720 this writes cards-en-light-720-plan-tasks-question.png. The
    // arg calls apply to the literal alone, so a percent sign in the folder's path is left as it
    // is.
    sheet.page.grab().save(folder + QStringLiteral("/cards-%1-%2-plan-tasks-question.png").arg(name).arg(width));
}

void questionSheets(const QString &folder, const QString &name, const Words &t, int width) {
    Sheet sheet;
    QVBoxLayout *column = sheet.column;
    // This card has to be added first, because the clicks below look it up as the page's first
    // view.
    QuestionCard *picked = questionCard(t, true, std::nullopt, column);
    // One list of answers per question. The last entry of the second list matches none of the
    // options, so it shows how an answer in the user's own words looks.
    questionCard(
        t, false,
        GivenAnswers{QStringList{t("A file", "檔案")}, QStringList{t("Benchmarks", "效能測試"), t("Docs", "文件"),
                                                                   t("a note in the README", "README 裡的說明")}},
        column);
    // Neither an action nor answers: a read-only question that was left open.
    questionCard(t, false, std::nullopt, column);
    auto *pinned = new PinnedTodos(todos(t));
    column->addSpacing(12);
    column->addWidget(pinned);
    column->addSpacing(12);
    // Eight more tasks bring the list to twelve, so the open panel has a long list to show in its
    // limited height.
    std::vector<TodoItem> many = todos(t);
    for (int i = 0; i < 8; ++i)
        many.push_back({t("Check case %1", "檢查案例 %1").arg(i + 1), TodoStatus::pending});
    auto *open = new PinnedTodos(many);
    // Opened before the panel has its final width; resizeEvent fits the list again once the page
    // is laid out.
    open->setExpanded(true);
    column->addWidget(open);
    sheet.show(width);
    QWidget &page = sheet.page;
    // Picked, then typing in the second question's field.
    QWidget *view = page.findChildren<PaintedElementView *>().front();
    // The clicks come after show because the rectangles depend on the layout. They pick the second
    // option of the first question, then the first option of the second, and last the second
    // question's text field.
    QTest::mouseClick(view, Qt::LeftButton, {}, picked->optionRect(0, 1).center());
    QTest::mouseClick(view, Qt::LeftButton, {}, picked->optionRect(1, 0).center());
    QTest::mouseClick(view, Qt::LeftButton, {}, picked->fieldRect(1).center());
    // Without an editor the typing is skipped and the picture is still taken.
    if (QLineEdit *editor = picked->field(1)->editor()) {
        // As an input method hands over its text: in one key event, which takes any script.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, t("and the README", "以及 README"));
        QApplication::sendEvent(editor, &typed);
    }
    // Scrolls a little way down, so the list is pictured away from its top; the scroll bar limits
    // the value to its range.
    open->list()->verticalScrollBar()->setValue(60);
    QTest::qWait(100);
    page.grab().save(folder + QStringLiteral("/cards-%1-%2-answers-pinned.png").arg(name).arg(width));
}

// Adds the round to the shared sample call, whose result here is a plain ok. Tool calls of one
// reply can then belong to different rounds.
ToolCall callOf(const QString &name, const Json &input, int round) {
    ToolCall call = testing_calls::callOf(name, input, Json{{"ok", true}});
    call.round = round;
    return call;
}

// The cards where the chat shows them, the pinned list open above a stand-in message box.
void chatShot(const QString &folder, const QString &name, const Words &t) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    // The chat goes through the whole exchange: a request, a reply that proposes a plan, the
    // user's approval, and a reply without text that updates the tasks and then asks the
    // questions.
    chat.messages.push_back(ChatMessage(ChatRole::user, t("Fix the slow parser.", "修好很慢的剖析器。")));
    ChatMessage reply(ChatRole::model, t("Here is what I would do.", "我打算這樣做。"));
    reply.toolCalls = {callOf("proposePlan", Json{{"plan", planText(t)}}, 0)};
    chat.messages.push_back(reply);
    chat.messages.push_back(ChatMessage(ChatRole::user, AppLocalizations::current().planApprovalText()));
    ChatMessage working(ChatRole::model, QString());
    // The sample tasks and questions are turned into the JSON input of tool calls, so the
    // transcript has to build its cards from the calls and not from ready-made objects.
    Json list = Json::array();
    for (const TodoItem &item : todos(t))
        list.push_back(Json{{"content", item.content}, {"status", tools::todoStatusWireText(item.status)}});
    Json asked = Json::array();
    for (const UserQuestion &question : questions(t)) {
        Json options = Json::array();
        for (const tools::QuestionOption &option : question.options)
            options.push_back(Json{{"label", option.label}, {"description", option.description}});
        asked.push_back(Json{{"question", question.question},
                             {"header", question.header},
                             {"options", options},
                             {"multiSelect", question.multiSelect}});
    }
    // The task update is in round 0 and the questions are in round 1 of the same reply.
    working.toolCalls = {callOf("updateTodos", Json{{"todos", list}}, 0),
                         callOf("askUserQuestion", Json{{"questions", asked}}, 1)};
    chat.messages.push_back(working);
    ChatState state;
    state.conversations.push_back(std::make_shared<const Conversation>(chat));
    // The state holds a single conversation, and its id has to be selected for the transcript to
    // show it.
    state.selectedId = chat.id;
    TranscriptActions actions;
    actions.onApprovePlan = [](const QString &) {};
    actions.onAnswerQuestions = [](const QString &, const QString &) {};
    auto *composer = new QWidget;
    composer->setObjectName(QStringLiteral("composerStandIn"));
    composer->setFixedHeight(96);
    composer->setStyleSheet(QStringLiteral("#composerStandIn { background: %1; border-radius: 16px; }")
                                .arg(AppTheme::current().scheme().surfaceContainerHigh.name()));
    Transcript transcript(composer, actions);
    transcript.resize(1000, 1100);
    transcript.show();
    // Unlike the check in Sheet::show, a failure here leaves the function, so no chat picture is
    // written for this language and theme.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
    transcript.setChatState(state);
    QTest::qWait(200);
    // The pinned list starts collapsed, so one click on its header opens it. If there is no pinned
    // list, the click is skipped.
    if (auto *pinned = qobject_cast<PinnedTodos *>(transcript.bottom()->pinnedTodos()))
        QTest::mouseClick(pinned->header(), Qt::LeftButton);
    // Jumps to the end only after the pinned list was opened, so that the last cards are in view.
    transcript.list()->jumpTo(transcript.list()->maxExtent());
    QTest::qWait(200);
    transcript.grab().save(folder + QStringLiteral("/chat-%1.png").arg(name));
}

// Two languages and two themes give four rounds, each with two sheets at two widths and one chat:
// 4 x 5 = 20 pictures. Without a folder the test is skipped before it changes the language or
// theme.
TEST(PlanCardShots, EveryLookInBothLanguagesAndThemes) {
    const QString folder = qEnvironmentVariable("PELTO_PLAN_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELTO_PLAN_SHOTS names no folder";
    QDir().mkpath(folder);
    for (const bool zh : {false, true})
        for (const bool dark : {false, true}) {
            // Language and theme are set before any card is made, because the cards and the sheet
            // read texts and colours while they are being built.
            AppLocalizations::setLanguage(zh ? AppLocalizations::Language::chinese
                                             : AppLocalizations::Language::english);
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            const QString name = QStringLiteral("%1-%2").arg(zh ? "zh" : "en", dark ? "dark" : "light");
            const Words t{zh};
            for (const int width : {720, 400}) {
                cardSheets(folder, name, t, width);
                questionSheets(folder, name, t, width);
            }
            chatShot(folder, name, t);
        }
    // Language and theme are shared by the whole process, so they are set to light and English
    // again for tests that run afterwards.
    AppTheme::install(AppTheme::light());
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
