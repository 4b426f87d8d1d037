#pragma once
// The agent's questions as a card of its reply: each question with its options as tiles to pick,
// and a field for an answer in the user's own words; a footer sends the answers once every question
// has one. A card of one question that takes one choice answers on its first click. Given no action
// the card is read-only: it shows the answers the user gave (read back from their message), the
// picked options marked and bold, the others muted, and any own words on a line of their own.
//
// The own-words fields are painted like the rest of the card; a line editor exists only while the
// user types in one (see PaintedLineField), while the words themselves are kept by QuestionAnswers,
// so they survive the editor, the rows being built again and the card scrolling off screen.

#include <functional>
#include <optional>
#include <vector>

#include "features/chat/ui/plan/panel_frame.h"
#include "features/chat/ui/plan/question_answers.h"

namespace pelto {

class OptionTile;
class PaintedLineField;

struct QuestionCardInputs {
    std::vector<tools::UserQuestion> questions;
    // Takes the answers text; unset, the card is read-only.
    std::function<void(const QString &answers)> onAnswerQuestions;
    // Per question the answer items the user gave, or none at all.
    std::optional<GivenAnswers> answers;
};

class QuestionCard : public PanelFrame {
public:
    explicit QuestionCard(QuestionCardInputs inputs);
    ~QuestionCard() override;

    // New inputs: other questions or other given answers start the card again; otherwise the picks
    // and the typed words stay.
    void update(QuestionCardInputs inputs);

    bool interactive() const { return bool(inputs_.onAnswerQuestions); }
    const QuestionAnswers &state() const { return answers_; }
    // The answers were sent from this card; it takes no more input until it is given new inputs.
    bool sent() const { return sent_; }

    // Where the parts are, in the card's coordinates; empty for a part the card doesn't show.
    QRect optionRect(size_t question, size_t option) const;
    QRect fieldRect(size_t question) const;
    QRect answerRect() const;
    // The own-words field of an interactive card; null otherwise.
    PaintedLineField *field(size_t question) const;
    const PanelFooter *footer() const { return footer_; }
    // How an option is drawn now.
    struct OptionLook {
        char16_t mark = 0;
        bool chosen = false;
        bool dimmed = false;
        bool bold = false;
        bool description = false;
    };
    OptionLook optionLook(size_t question, size_t option) const;
    // The own words a read-only card shows under a question; empty when it shows none.
    QString ownWordsShown(size_t question) const;

private:
    struct Question {
        std::vector<std::size_t> tiles;  // column index of each option's tile
        std::optional<std::size_t> field;
        std::optional<std::size_t> ownWords;
    };

    void build();
    void choose(size_t question, size_t option);
    void typed(size_t question, const QString &text);
    void submit();
    void refresh();
    OptionTile *tile(size_t question, size_t option) const;

    QuestionCardInputs inputs_;
    QuestionAnswers answers_;
    std::vector<Question> parts_;
    PanelFooter *footer_ = nullptr;
    bool sent_ = false;
};

}  // namespace pelto
