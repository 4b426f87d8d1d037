#pragma once
// What a question card holds while it is shown: per question, the options the user picked and the
// answer typed in their own words. Kept apart from the painting so the rules of picking, typing and
// sending are the same wherever the card is drawn.

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "agent/tools/user_questions.h"

namespace pelto {

// Per question, the answer items the user already gave (read back from their message), or none.
using GivenAnswers = std::vector<std::optional<QStringList>>;

class QuestionAnswers {
public:
    QuestionAnswers(std::vector<tools::UserQuestion> questions, std::optional<GivenAnswers> given);

    // Starts again from `given`: items that are option labels become picks, the rest own words.
    void reset(std::optional<GivenAnswers> given);

    // A click on an option. True when the click answers the card at once: a card of one question
    // that takes one choice needs no separate send.
    bool choose(size_t question, size_t option);
    // The own-words text of a question changed. With one choice allowed, words replace the pick.
    void setOwnWords(size_t question, const QString &text);

    const std::vector<tools::UserQuestion> &questions() const { return questions_; }
    bool isChosen(size_t question, size_t option) const;
    const QString &ownWords(size_t question) const { return ownWords_[question]; }

    // Per question: the picked labels in option order, then the own words when not blank.
    std::vector<QStringList> answers() const;
    // Every question has at least one answer item.
    bool complete() const;
    // The card shows answers the user gave earlier.
    bool answered() const { return answered_; }
    // The message that sends the answers, when they are complete.
    std::optional<QString> message() const;

private:
    std::vector<tools::UserQuestion> questions_;
    std::vector<std::set<size_t>> chosen_;
    std::vector<QString> ownWords_;
    bool answered_ = false;
};

}  // namespace pelto
