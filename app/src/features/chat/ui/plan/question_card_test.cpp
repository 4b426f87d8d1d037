// The question card driven as a user drives it, with real clicks and keys on a window: one click
// answers a lone single-choice question (and a quick second click sends nothing more), the send
// button follows the completeness rules, typed words and picks clear each other, Enter sends, and a
// read-only card shows the answers it is given. The own-words editor exists only while typed in.
#include "features/chat/ui/plan/question_card.h"
#include "features/chat/ui/plan/plan_card_finder.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/plan/painted_line_field.h"
#include "features/chat/ui/plan/plan_marks.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/transcript/transcript.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/wait.h"

using namespace pelto;
using tools::UserQuestion;

namespace {

// Every option gets a description, so a look without one means that the card hid it. The header is
// lowercased only inside the question text; the sent message uses it as written.
UserQuestion question(const QString &header, bool multiSelect, const QStringList &labels) {
    UserQuestion made;
    made.question = QStringLiteral("Which %1 should we use?").arg(header.toLower());
    made.header = header;
    made.multiSelect = multiSelect;
    for (const QString &label : labels)
        made.options.push_back({label, QStringLiteral("What %1 means.").arg(label)});
    return made;
}

// A card on screen in a window, and every answers text it sent.
struct ShownCard {
    // Filled by the card's action in the order of sending, so its size shows whether anything was
    // sent twice.
    QStringList sent;
    QuestionCard *card = nullptr;
    std::unique_ptr<PaintedElementView> view;

    explicit ShownCard(std::vector<UserQuestion> questions, bool interactive = true,
                       std::optional<GivenAnswers> answers = std::nullopt) {
        // Language and theme are set before the card is made, because the card reads its texts,
        // fonts and colours while it builds its rows.
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
        QuestionCardInputs inputs;
        inputs.questions = std::move(questions);
        inputs.answers = std::move(answers);
        // The action captures this object, so a ShownCard has to stay where it was made while its
        // card is in use.
        if (interactive)
            inputs.onAnswerQuestions = [this](const QString &answers) { sent.append(answers); };
        auto element = std::make_unique<QuestionCard>(std::move(inputs));
        // The view takes over the card on the next line; this pointer is valid as long as the view
        // keeps it.
        card = element.get();
        view = std::make_unique<PaintedElementView>(std::move(element));
        // The view is made as high as the card needs at this width, so every tile, field and
        // button can be clicked without scrolling.
        view->resize(560, view->heightForWidth(560));
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void click(QRect rect) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect.center()); }
    void pick(size_t question, size_t option) { click(card->optionRect(question, option)); }
    // A read-only card has no footer and counts as unable to answer.
    bool canAnswer() const { return card->footer() && card->footer()->enabled(); }
    // Clicks into the question's own-words field and types.
    QLineEdit *type(size_t question, const QString &text) {
        // The click is what creates the editor, so the editor can be asked for only afterwards.
        click(card->fieldRect(question));
        QLineEdit *editor = card->field(question)->editor();
        EXPECT_NE(editor, nullptr);
        // EXPECT_NE lets the test go on after a failure, so a missing editor has to be caught
        // before it is used.
        if (!editor)
            return nullptr;
        EXPECT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, text);
        return editor;
    }
};

// The action here only records the text and never gives the card new inputs. The card therefore
// stays interactive after sending, and its sent state alone has to stop the later clicks.
TEST(QuestionCard, ALoneSingleChoiceQuestionAnswersOnItsFirstClickAndOnlyOnce) {
    ShownCard shown({question("Database", false, {"SQLite", "Postgres"})});
    ASSERT_NE(shown.card->footer(), nullptr);
    EXPECT_TRUE(shown.card->waiting()) << "an interactive card draws its outline in the accent";
    EXPECT_FALSE(shown.canAnswer());
    shown.pick(0, 1);
    // The click picks the second option, completes the card and sends within the same mouse
    // release, so no waiting is needed.
    EXPECT_EQ(shown.sent, QStringList{"Database: Postgres"});
    EXPECT_EQ(shown.card->optionLook(0, 1).mark, PlanIcons::activeMark);
    // A quick second click, on the same option or another, before the card turns read-only.
    QTest::mouseDClick(shown.view.get(), Qt::LeftButton, {}, shown.card->optionRect(0, 1).center());
    // Another option could still change the pick if choose() didn't check for a sent card first.
    shown.pick(0, 0);
    QTest::mouseClick(shown.view.get(), Qt::LeftButton, {}, shown.card->answerRect().center());
    EXPECT_EQ(shown.sent.size(), 1);
    EXPECT_TRUE(shown.card->state().isChosen(0, 1)) << "the sent pick stays shown";
}

// The clicks take the picks from none to {2}, {0, 2}, {0} and back to none, so the button is seen
// turning on and off again.
TEST(QuestionCard, SeveralChoicesToggleTheirMarksAndTheAnswerButtonFollows) {
    ShownCard shown({question("Scope", true, {"Backend", "Frontend", "Tests"})});
    EXPECT_EQ(shown.card->optionLook(0, 0).mark, PlanIcons::openMark);
    shown.pick(0, 2);
    EXPECT_EQ(shown.card->optionLook(0, 2).mark, PlanIcons::doneMark);
    EXPECT_TRUE(shown.sent.isEmpty()) << "a question of several choices never sends on a click";
    EXPECT_TRUE(shown.canAnswer());
    shown.pick(0, 0);
    shown.pick(0, 2);
    shown.pick(0, 0);
    EXPECT_EQ(shown.card->optionLook(0, 0).mark, PlanIcons::openMark);
    EXPECT_FALSE(shown.canAnswer()) << "the last pick taken back";
    // Picks and own words count together.
    shown.pick(0, 1);
    shown.type(0, QStringLiteral("also docs"));
    // On a question of several choices typing leaves the pick alone; with one choice it would have
    // cleared it.
    EXPECT_TRUE(shown.card->state().isChosen(0, 1));
    shown.click(shown.card->answerRect());
    // Picked labels come first in the message and the own words follow, joined with a comma.
    EXPECT_EQ(shown.sent, QStringList{"Scope: Frontend, also docs"});
}

// The first question is answered by a pick and the second by words, so completeness is checked for
// both kinds at once.
TEST(QuestionCard, TwoQuestionsNeedAnAnswerEachAndBlankWordsDoNotCount) {
    ShownCard shown(
        {question("Database", false, {"SQLite", "Postgres"}), question("Hosting", false, {"Cloud", "Own"})});
    shown.pick(0, 0);
    EXPECT_TRUE(shown.sent.isEmpty()) << "with two questions one click does not send";
    EXPECT_FALSE(shown.canAnswer());
    QLineEdit *editor = shown.type(1, QStringLiteral("   "));
    EXPECT_FALSE(shown.canAnswer()) << "own words of spaces only";
    // Enter takes the same path as the send button, but with no message to send the card stays
    // unsent and its editor stays usable for the typing below.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(shown.sent.isEmpty()) << "Enter sends nothing while an answer is missing";
    // The keys are added after the three spaces already in the editor. The message expected below
    // has no extra spaces, which shows that own words are trimmed when sent.
    QTest::keyClicks(editor, QStringLiteral("a rented box"));
    EXPECT_TRUE(shown.canAnswer());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(shown.sent, QStringList{"Database: SQLite\nHosting: a rented box"});
    // Polled instead of checked at once, so the test doesn't depend on the editor closing during
    // the key press.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !shown.card->field(1)->editing(); }))
        << "sending closes the editor";
}

// The first question takes one choice and the second takes several, so one card shows both rules:
// words and pick replace each other on the first and add up on the second.
TEST(QuestionCard, TypedWordsReplaceASingleChoiceAndALaterPickClearsThem) {
    ShownCard shown({question("Database", false, {"SQLite", "Postgres"}), question("Hosting", true, {"Cloud", "Own"})});
    shown.pick(0, 1);
    QLineEdit *editor = shown.type(0, QStringLiteral("DuckDB"));
    EXPECT_FALSE(shown.card->state().isChosen(0, 1)) << "typed words replace the pick";
    // Checks the drawn mark as well as the state, since a tile changes its look only when the card
    // refreshes it.
    EXPECT_EQ(shown.card->optionLook(0, 1).mark, PlanIcons::openMark);
    // A pick while the editor is still open empties it.
    shown.pick(0, 0);
    EXPECT_TRUE(shown.card->state().isChosen(0, 0));
    EXPECT_EQ(shown.card->field(0)->text(), QString());
    // Clicking the tile may or may not have ended the editing. The editor is read only if it is
    // still the field's current one, and then it must be as empty as the field.
    if (shown.card->field(0)->editing())
        EXPECT_EQ(editor->text(), QString());
    // On a question of several choices the two stay side by side.
    shown.pick(1, 0);
    shown.type(1, QStringLiteral("a spare laptop"));
    EXPECT_TRUE(shown.card->state().isChosen(1, 0));
    shown.click(shown.card->answerRect());
    // "DuckDB" is gone from the first line because the later pick cleared it. The second line
    // holds its pick and its words.
    EXPECT_EQ(shown.sent, QStringList{"Database: SQLite\nHosting: Cloud, a spare laptop"});
}

// Follows typed words through a change of focus and a repeated update, and then checks that
// answers from a message do replace them.
TEST(QuestionCard, TheOwnWordsEditorLivesOnlyWhileTypedInAndTheWordsOutliveIt) {
    ShownCard shown(
        {question("Database", false, {"SQLite", "Postgres"}), question("Hosting", false, {"Cloud", "Own"})});
    EXPECT_EQ(shown.view->findChildren<QLineEdit *>().size(), 0) << "no editor before a click";
    QLineEdit *first = shown.type(0, QStringLiteral("DuckDB"));
    ASSERT_NE(first, nullptr);
    const QRect painted = shown.card->fieldRect(0);
    // The card is the view's only element, so the card's coordinates and those of an editor placed
    // in the view can be compared directly.
    EXPECT_TRUE(painted.contains(first->geometry())) << "the editor stands over the painted box";
    // Another field takes the focus: the first editor goes, its words stay.
    shown.type(1, QStringLiteral("Own rack"));
    // The field lets go of its editor first and the widget may be deleted later, so the two are
    // waited for separately. The one editor left belongs to the second field.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !shown.card->field(0)->editing(); }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return shown.view->findChildren<QLineEdit *>().size() == 1; }));
    EXPECT_EQ(shown.card->field(0)->text(), "DuckDB");
    // The same inputs again, as a rebuild of the row gives them: nothing typed is lost.
    QuestionCardInputs same;
    // The questions are copied from the card and the answers left unset as before, so update()
    // finds both equal. Only the action is a new function, and that alone must not reset anything.
    same.questions = shown.card->state().questions();
    same.onAnswerQuestions = [&](const QString &answers) { shown.sent.append(answers); };
    shown.card->update(same);
    EXPECT_EQ(shown.card->state().ownWords(0), "DuckDB");
    EXPECT_EQ(shown.card->state().ownWords(1), "Own rack");
    // Answers that arrive from a message start the card again.
    same.answers = GivenAnswers{QStringList{"SQLite"}, std::nullopt};
    // Taking the action away and giving answers in the same update turns the card into a read-only
    // one showing those answers.
    same.onAnswerQuestions = nullptr;
    shown.card->update(same);
    EXPECT_TRUE(shown.card->state().isChosen(0, 0));
    // The second question came without an answer, so "Own rack", which was typed but never sent,
    // is dropped.
    EXPECT_EQ(shown.card->state().ownWords(1), QString());
    EXPECT_EQ(shown.card->field(1), nullptr);
    EXPECT_TRUE(shown.view->findChildren<QLineEdit *>().isEmpty()) << "a read-only card has no editor left";
}

// Covers one question answered by a label alone and one answered by a label together with words
// that match no option.
TEST(QuestionCard, AReadOnlyCardShowsTheGivenAnswers) {
    ShownCard shown(
        {question("Database", false, {"SQLite", "Postgres", "MySQL"}), question("Extras", true, {"Cache", "Queue"})},
        false, GivenAnswers{QStringList{"Postgres"}, QStringList{"Queue", "a search index"}});
    EXPECT_EQ(shown.card->footer(), nullptr);
    EXPECT_FALSE(shown.card->waiting());
    EXPECT_EQ(shown.card->field(0), nullptr);
    const QuestionCard::OptionLook picked = shown.card->optionLook(0, 1);
    // The picked option keeps its description, while the one that was not picked loses it by being
    // muted.
    EXPECT_TRUE(picked.chosen && picked.bold && !picked.dimmed && picked.description);
    const QuestionCard::OptionLook other = shown.card->optionLook(0, 0);
    EXPECT_TRUE(!other.chosen && !other.bold && other.dimmed && !other.description);
    // The mark follows the kind of question and not whether the card is live, so several choices
    // show the done mark here too.
    EXPECT_EQ(shown.card->optionLook(1, 1).mark, PlanIcons::doneMark);
    EXPECT_EQ(shown.card->ownWordsShown(0), QString());
    // "Queue" is an option label and becomes a pick; only the item that matches no label is shown
    // as own words.
    EXPECT_EQ(shown.card->ownWordsShown(1), "a search index");
    // Clicks do nothing on a read-only card.
    shown.pick(0, 0);
    EXPECT_FALSE(shown.card->state().isChosen(0, 0));
    EXPECT_TRUE(shown.sent.isEmpty());
}

// Without given answers there is nothing to set the picked options apart from, so none is muted
// and the descriptions stay.
TEST(QuestionCard, AReadOnlyCardWithoutAnswersShowsPlainOptions) {
    ShownCard shown({question("Database", false, {"SQLite", "Postgres"})}, false);
    EXPECT_EQ(shown.card->footer(), nullptr);
    for (size_t j = 0; j < 2; ++j) {
        const QuestionCard::OptionLook look = shown.card->optionLook(0, j);
        EXPECT_TRUE(!look.chosen && !look.dimmed && !look.bold && look.description) << j;
        EXPECT_EQ(look.mark, PlanIcons::openMark);
    }
    EXPECT_EQ(shown.card->ownWordsShown(0), QString());
    // There is no own-words field on a read-only card, and asking where it is gives an empty rect.
    EXPECT_EQ(shown.card->fieldRect(0), QRect());
}

}  // namespace

namespace {

// A long chat whose last reply asks two questions, in a transcript on screen.
struct QuestionsInTranscript {
    Conversation chat;
    QStringList sent;
    std::unique_ptr<Transcript> transcript;

    QuestionsInTranscript() {
        // As for the single card, language and theme come before the transcript that builds its
        // rows from them.
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
        chat.id = QStringLiteral("1");
        // Long enough to scroll the last reply away, short enough for its row to be kept off screen.
        for (int i = 0; i < 16; ++i)
            chat.messages.push_back(ChatMessage(i % 2 ? ChatRole::model : ChatRole::user,
                                                QStringLiteral("Message %1\nwith a second line").arg(i)));
        // The reply becomes the last of 17 messages, at index 16, so the card stands at the very
        // end of the chat.
        ChatMessage reply(ChatRole::model, QStringLiteral("Two things first."));
        Json questions = Json::array();
        for (const char *header : {"Database", "Hosting"})
            questions.push_back(Json{{"question", std::string("Which ") + header + "?"},
                                     {"header", header},
                                     {"options", Json::array({"One", "Other"})}});
        // The card is not built by hand here: the transcript makes it from the arguments of this
        // tool call.
        reply.toolCalls = {
            testing_calls::callOf("askUserQuestion", Json{{"questions", questions}}, Json{{"asked", 2}})};
        chat.messages.push_back(reply);
        TranscriptActions actions;
        // The first argument is not looked at; only the answers text is kept for comparison.
        actions.onAnswerQuestions = [this](const QString &, const QString &answers) { sent.append(answers); };
        transcript = std::make_unique<Transcript>(nullptr, actions);
        transcript->resize(900, 700);
        transcript->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(transcript.get()));
        ChatState state;
        state.conversations.push_back(std::make_shared<const Conversation>(chat));
        state.selectedId = chat.id;
        transcript->setChatState(state);
        // Rows need their places before the test asks for a card's rect, so layout is forced here
        // and pending events get a moment to run.
        transcript->list()->layOutNow();
        QTest::qWait(20);
    }
    // Finds the card of the last message and writes where its corner stands in the list to origin.
    // That place changes with scrolling, so it has to be asked for again after a jump. Null when
    // the row is not built at the moment.
    QuestionCard *card(QPoint *origin) const {
        const qsizetype last = qsizetype(chat.messages.size()) - 1;
        MessageRow *row = transcript->messageRow(last);
        if (!row)
            return nullptr;
        return plan_testing::findCard<QuestionCard>(row->column(), transcript->list()->rowRect(last).topLeft(), origin);
    }
};

TEST(QuestionCard, InTheTranscriptTheEditorFollowsItsFieldAndGoesWhenScrolledAway) {
    QuestionsInTranscript shown;
    TranscriptList *list = shown.transcript->list();
    QPoint origin;
    QuestionCard *card = shown.card(&origin);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->interactive());
    // fieldRect is in the card's coordinates and the click goes to the list, so the card's origin
    // is added.
    QTest::mouseClick(list, Qt::LeftButton, {}, origin + card->fieldRect(1).center());
    QLineEdit *editor = card->field(1)->editor();
    ASSERT_NE(editor, nullptr);
    // The list paints the rows itself, so the editor can't be a child of the card and has to be
    // moved along when the list scrolls.
    EXPECT_EQ(editor->parentWidget(), list) << "the one editor stands in the list itself";
    QTest::keyClicks(editor, QStringLiteral("a rented box"));
    const QRect before = editor->geometry();

    // A little scrolling: the painted field moves and the editor with it.
    list->jumpTo(list->offset() - 40);
    QTest::qWait(50);
    ASSERT_EQ(card->field(1)->editor(), editor);
    // An offset smaller by 40 moves the content down by 40, and the editor has to move by exactly
    // as much.
    EXPECT_EQ(editor->geometry(), before.translated(0, 40));
    EXPECT_TRUE(editor->hasFocus());

    // Scrolled so far that the field is no longer drawn, while its row stays built: the editor goes,
    // the words stay with the card.
    list->jumpTo(list->offset() - list->height());
    EXPECT_TRUE(testing_support::waitUntil([&] { return list->findChildren<QLineEdit *>().isEmpty(); }));
    // The same pointer shows that the card was not made again, so the words below were kept by
    // this card and not restored from elsewhere.
    ASSERT_EQ(shown.card(&origin), card) << "the row is still built";
    EXPECT_FALSE(card->field(1)->editing());
    EXPECT_EQ(card->state().ownWords(1), "a rented box");
    list->jumpTo(list->maxExtent());
    QTest::qWait(50);
    // Looked up again because the jump to the end gave the card a new place in the list.
    card = shown.card(&origin);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->field(1)->text(), "a rented box");
    // The first question answered with a click, and the answers go out from the card.
    QTest::mouseClick(list, Qt::LeftButton, {}, origin + card->optionRect(0, 1).center());
    // The origin found before the pick still holds: picking on a live card only repaints the tile,
    // so no row changes its height and the button stays where it was.
    QTest::mouseClick(list, Qt::LeftButton, {}, origin + card->answerRect().center());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !shown.sent.isEmpty(); }));
    // The words typed before scrolling away are sent together with the later pick, in the order of
    // the questions and not of the input.
    EXPECT_EQ(shown.sent, QStringList{"Database: Other\nHosting: a rented box"});
}

}  // namespace
