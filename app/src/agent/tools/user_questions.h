#pragma once
// The multiple-choice questions the agent asks with `askUserQuestion`, and the user's answers. The
// questions live in the call's input; the answers come back as the user's next message, one line
// per question ("<header>: <answer>, <answer>"), which people can read and edit and which the
// question card can read back to show what was chosen.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/tool_call.h"

namespace pelto::tools {

inline constexpr char kAskUserQuestionName[] = "askUserQuestion";

struct QuestionOption {
    QString label;        // trimmed, never empty
    QString description;  // trimmed; empty when not given

    bool operator==(const QuestionOption &) const = default;
};

struct UserQuestion {
    QString question;  // trimmed, never empty
    QString header;    // trimmed; empty when not given
    std::vector<QuestionOption> options;
    bool multiSelect = false;

    // What the answer line starts with: the header, or the question when there is none.
    const QString &label() const { return header.isEmpty() ? question : header; }

    bool operator==(const UserQuestion &) const = default;
};

size_t qHash(const QuestionOption &option, size_t seed = 0);
size_t qHash(const UserQuestion &question, size_t seed = 0);

// The `questions` of an `askUserQuestion` input. Throws PlanInputError naming the first question
// that is wrong.
std::vector<UserQuestion> parseQuestions(const Json &input);

// The questions of an `askUserQuestion` call, also while it has not run; none for another call or
// one that failed.
std::optional<std::vector<UserQuestion>> questionsOf(const ToolCall &call);
// The call ran and asked its questions.
bool isAskedQuestion(const ToolCall &call);

// The user's reply: one line per question, its label and its answers joined with ", ".
QString answersMessage(const std::vector<UserQuestion> &questions, const std::vector<QStringList> &answers);
// The answers a reply written by answersMessage (or edited by hand) gives each question; none for a
// question without its line.
std::vector<std::optional<QStringList>> answersIn(const std::vector<UserQuestion> &questions, const QString &text);

}  // namespace pelto::tools
