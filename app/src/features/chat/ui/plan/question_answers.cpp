/*
 * Keeps the picks and own words for a set of questions in two vectors that share the questions'
 * indexes. reset() fills them, from given answers if there are any; choose() and setOwnWords()
 * then change them, and message() turns them into the text to send once every question has an
 * answer.
 */
#include "features/chat/ui/plan/question_answers.h"

#include <algorithm>

namespace pelto {

QuestionAnswers::QuestionAnswers(std::vector<tools::UserQuestion> questions, std::optional<GivenAnswers> given)
    : questions_(std::move(questions)) {
    reset(std::move(given));
}

void QuestionAnswers::reset(std::optional<GivenAnswers> given) {
    chosen_.assign(questions_.size(), {});
    ownWords_.assign(questions_.size(), QString());
    answered_ = false;
    if (!given)
        return;
    for (size_t i = 0; i < questions_.size(); ++i) {
        if (i >= given->size() || !(*given)[i])
            continue;
        // Set even when the given list has no items.
        answered_ = true;
        const std::vector<tools::QuestionOption> &options = questions_[i].options;
        QStringList own;
        for (const QString &item : *(*given)[i]) {
            bool isLabel = false;
            for (size_t j = 0; j < options.size(); ++j) {
                // The search goes on after a match, so options with equal labels are all marked.
                if (options[j].label == item) {
                    chosen_[i].insert(j);
                    isLabel = true;
                }
            }
            if (!isLabel)
                own.append(item);
        }
        ownWords_[i] = own.join(QStringLiteral(", "));
    }
}

// True only when this pick answers everything: a single-choice question that is the only one.
// Multi-select picks toggle and return false.
bool QuestionAnswers::choose(size_t question, size_t option) {
    if (question >= questions_.size() || option >= questions_[question].options.size())
        return false;
    std::set<size_t> &chosen = chosen_[question];
    if (questions_[question].multiSelect) {
        if (!chosen.erase(option))
            chosen.insert(option);
        return false;
    }
    chosen = {option};
    ownWords_[question].clear();
    return questions_.size() == 1;
}

void QuestionAnswers::setOwnWords(size_t question, const QString &text) {
    if (question >= questions_.size())
        return;
    ownWords_[question] = text;
    // A single-choice question has one answer, so typed words replace the pick. Blank text leaves
    // it alone.
    if (!questions_[question].multiSelect && !text.trimmed().isEmpty())
        chosen_[question].clear();
}

bool QuestionAnswers::isChosen(size_t question, size_t option) const {
    return question < chosen_.size() && chosen_[question].count(option) > 0;
}

std::vector<QStringList> QuestionAnswers::answers() const {
    std::vector<QStringList> all;
    all.reserve(questions_.size());
    for (size_t i = 0; i < questions_.size(); ++i) {
        QStringList items;
        // The set is sorted, so labels follow the order of the options, not of the clicks: picking
        // 2 and then 0 gives 0, 2.
        for (const size_t j : chosen_[i])
            items.append(questions_[i].options[j].label);
        const QString own = ownWords_[i].trimmed();
        if (!own.isEmpty())
            items.append(own);
        all.push_back(std::move(items));
    }
    return all;
}

bool QuestionAnswers::complete() const {
    const std::vector<QStringList> all = answers();
    return std::all_of(all.begin(), all.end(), [](const QStringList &items) { return !items.isEmpty(); });
}

std::optional<QString> QuestionAnswers::message() const {
    if (!complete())
        return std::nullopt;
    return tools::answersMessage(questions_, answers());
}

}  // namespace pelto
