/*
 * Checks the rules of picking, typing and sending with no window or painting involved. Each test
 * builds a card state, drives it through choose and setOwnWords, then reads it back through
 * complete, isChosen, answers or message. The last test goes the other way: it writes an answers
 * message, parses it again and expects the same picks and words to come out.
 */
#include "features/chat/ui/plan/question_answers.h"

#include <gtest/gtest.h>

using namespace pelto;
using tools::UserQuestion;

namespace {

// The question text is the header plus "?", so an empty header leaves just "?" as the text.
UserQuestion question(const QString &header, bool multiSelect, const QStringList &labels) {
    UserQuestion made;
    made.question = header + QStringLiteral("?");
    made.header = header;
    made.multiSelect = multiSelect;
    for (const QString &label : labels)
        made.options.push_back({label, QStringLiteral("about ") + label});
    return made;
}

TEST(QuestionAnswers, OneSingleChoiceQuestionIsAnsweredByOneClick) {
    QuestionAnswers card({question("Database", false, {"SQLite", "Postgres"})}, std::nullopt);
    EXPECT_FALSE(card.complete());
    EXPECT_TRUE(card.choose(0, 1));
    EXPECT_EQ(card.message(), "Database: Postgres");
    // With two questions a click never sends by itself.
    QuestionAnswers two({question("A", false, {"x", "y"}), question("B", false, {"p", "q"})}, std::nullopt);
    EXPECT_FALSE(two.choose(0, 0));
}

TEST(QuestionAnswers, SeveralChoicesToggleAndCountWithOwnWords) {
    QuestionAnswers card({question("Scope", true, {"Backend", "Frontend", "Tests"})}, std::nullopt);
    EXPECT_FALSE(card.choose(0, 2));
    EXPECT_TRUE(card.complete());
    card.choose(0, 0);
    // The third option was picked before the first, yet "Backend" leads: the order of clicks is
    // not kept.
    EXPECT_EQ(card.answers()[0], QStringList({"Backend", "Tests"})) << "picks come in option order";
    card.choose(0, 0);
    card.choose(0, 2);
    EXPECT_FALSE(card.complete());
    card.setOwnWords(0, "  also docs ");
    card.choose(0, 0);
    EXPECT_EQ(card.message(), "Scope: Backend, also docs");
}

TEST(QuestionAnswers, TwoQuestionsNeedAnAnswerEach) {
    QuestionAnswers card({question("A", false, {"x", "y"}), question("", true, {"p", "q"})}, std::nullopt);
    card.choose(0, 1);
    EXPECT_FALSE(card.complete());
    card.setOwnWords(1, "   ");
    EXPECT_FALSE(card.complete()) << "blank own words don't count";
    card.setOwnWords(1, "r");
    // The second question has no header, so its line in the message starts with its text, "?".
    EXPECT_EQ(card.message(), "A: y\n?: r");
}

TEST(QuestionAnswers, OwnWordsAndASinglePickClearEachOther) {
    QuestionAnswers card({question("A", false, {"x", "y"}), question("B", false, {"p", "q"})}, std::nullopt);
    card.choose(0, 0);
    card.setOwnWords(0, "neither");
    EXPECT_FALSE(card.isChosen(0, 0));
    card.choose(0, 1);
    EXPECT_TRUE(card.ownWords(0).isEmpty());
    EXPECT_TRUE(card.isChosen(0, 1));
}

TEST(QuestionAnswers, ReadsGivenAnswersBack) {
    const std::vector<UserQuestion> questions{question("Scope", true, {"Backend", "Frontend"}),
                                              question("Plan", false, {"Now", "Later"})};
    const QString sent = tools::answersMessage(questions, {{"Frontend", "also docs", "and tests"}, {"Later"}});
    QuestionAnswers card(questions, tools::answersIn(questions, sent));
    EXPECT_TRUE(card.answered());
    EXPECT_TRUE(card.isChosen(0, 1));
    EXPECT_FALSE(card.isChosen(0, 0));
    // Two items that match no option label come back as one text joined with ", ", not as two
    // items.
    EXPECT_EQ(card.ownWords(0), "also docs, and tests");
    EXPECT_TRUE(card.isChosen(1, 1));

    // The outer optional is set here but holds no answer for either question, and that counts as
    // not answered.
    card.reset(GivenAnswers{std::nullopt, std::nullopt});
    EXPECT_FALSE(card.answered());
    EXPECT_FALSE(card.isChosen(1, 1));
}

}  // namespace
