/*
 * Checks the questions the model asks and carries the user's answers through plain text and back.
 * parseQuestions turns a call's input into trimmed questions or throws, and questionsOf wraps it
 * for readers of a chat, giving none where it would throw. answersMessage writes one line per
 * question, and answersIn finds those lines again by their label, so both must agree on the label,
 * the ": " after it and kSeparator.
 */
#include "agent/tools/user_questions.h"

#include <QHash>
#include <algorithm>

#include "agent/tools/plan_input_error.h"

namespace pelto::tools {

namespace {

constexpr int kMostQuestions = 4;
constexpr int kFewestOptions = 2;
constexpr int kMostOptions = 4;

// Written between answers and looked for when they are read back, so a change here also affects
// how replies already in a chat are read.
const QString kSeparator = QStringLiteral(", ");

// A value of the wrong type reads as absent, which leaves it to the caller whether that is an
// error or an empty text.
std::optional<QString> textAt(const Json &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return object[key].get<QString>();
}

// A bare string is taken as the label, with an empty description. `n` is the number of the
// question, not of the option, so the message points at the question to mend.
QuestionOption optionOf(const Json &option, int n) {
    const std::optional<QString> label =
        option.is_string() ? std::optional<QString>(option.get<QString>()) : textAt(option, "label");
    if (!label || label->trimmed().isEmpty())
        throw PlanInputError(QStringLiteral("Each option of question %1 needs its `label`.").arg(n));
    return {label->trimmed(), textAt(option, "description").value_or(QString()).trimmed()};
}

// The answers of one question's line. An option's label may hold ", " itself, so the longest label
// the line starts with wins; whatever matches no label is the user's own words, kept whole.
QStringList answerItems(const UserQuestion &question, QString rest) {
    QStringList answers;
    // With the labels "Red" and "Red, dark", the line "Red, dark, blue" first gives "Red, dark";
    // "blue" then matches no label and is added as the user's own words. Each round removes a
    // label that isn't empty, so the loop ends.
    while (!rest.isEmpty()) {
        const QuestionOption *best = nullptr;
        for (const QuestionOption &option : question.options) {
            const QString &label = option.label;
            if (label.isEmpty() || (rest != label && !rest.startsWith(label + kSeparator)))
                continue;
            if (!best || label.size() > best->label.size())
                best = &option;
        }
        if (!best) {
            answers.append(rest);
            break;
        }
        answers.append(best->label);
        rest = rest == best->label ? QString() : rest.mid(best->label.size() + kSeparator.size());
    }
    return answers;
}

}  // namespace

size_t qHash(const QuestionOption &option, size_t seed) { return ::qHashMulti(seed, option.label, option.description); }

// Each option's hash seeds the next, so the order of the options counts, as it does in operator==.
size_t qHash(const UserQuestion &question, size_t seed) {
    size_t hash = ::qHashMulti(seed, question.question, question.header, question.multiSelect);
    for (const QuestionOption &option : question.options)
        hash = qHash(option, hash);
    return hash;
}

std::vector<UserQuestion> parseQuestions(const Json &input) {
    const Json *questions = input.is_object() && input.contains("questions") ? &input["questions"] : nullptr;
    if (!questions || !questions->is_array() || questions->empty() || questions->size() > kMostQuestions)
        throw PlanInputError(QStringLiteral("`questions` must be a list of one to four questions."));
    std::vector<UserQuestion> parsed;
    int n = 0;
    for (const Json &item : *questions) {
        ++n;
        const std::optional<QString> text = textAt(item, "question");
        if (!text || text->trimmed().isEmpty())
            throw PlanInputError(QStringLiteral("Question %1 needs its `question`.").arg(n));
        // textAt found a string in `item`, so it is an object here and can be indexed by key.
        const Json *options = item.contains("options") ? &item["options"] : nullptr;
        if (!options || !options->is_array() || options->size() < kFewestOptions || options->size() > kMostOptions)
            throw PlanInputError(QStringLiteral("Question %1 needs two to four `options`.").arg(n));
        UserQuestion question;
        question.question = text->trimmed();
        question.header = textAt(item, "header").value_or(QString()).trimmed();
        for (const Json &option : *options)
            question.options.push_back(optionOf(option, n));
        // Anything but a JSON true means a single choice; a wrong type is not an error here.
        question.multiSelect =
            item.contains("multiSelect") && item["multiSelect"].is_boolean() && item["multiSelect"].get<bool>();
        parsed.push_back(std::move(question));
    }
    return parsed;
}

std::optional<std::vector<UserQuestion>> questionsOf(const ToolCall &call) {
    if (!call.hasName() || call.name() != QLatin1String(kAskUserQuestionName))
        return std::nullopt;
    // Only a failed call is turned away. One without output is still waiting for its run, and its
    // questions can already be shown.
    if (call.output && call.output->is_object() && call.output->contains("error"))
        return std::nullopt;
    try {
        return parseQuestions(call.input());
    } catch (const PlanInputError &) {
        return std::nullopt;
    }
}

// questionsOf also accepts a call that hasn't run, so the output has to be checked as well.
bool isAskedQuestion(const ToolCall &call) { return call.output && questionsOf(call); }

QString answersMessage(const std::vector<UserQuestion> &questions, const std::vector<QStringList> &answers) {
    QStringList lines;
    // A question without an entry in `answers` still gets its line, with nothing after the label.
    for (std::size_t i = 0; i < questions.size(); ++i)
        lines.append(questions[i].label() + QStringLiteral(": ") +
                     (i < answers.size() ? answers[i].join(kSeparator) : QString()));
    return lines.join(u'\n');
}

// Lines are found by their label and not by position, so a reply with reordered or added lines
// still reads. A label followed by nothing gives an empty list, which differs from the none of a
// missing line.
std::vector<std::optional<QStringList>> answersIn(const std::vector<UserQuestion> &questions, const QString &text) {
    QStringList lines = text.split(u'\n');
    // A carriage return left at the end of a line would keep its last answer from matching a
    // label.
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    std::vector<std::optional<QStringList>> found;
    for (const UserQuestion &question : questions) {
        const QString start = question.label() + QStringLiteral(": ");
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&start](const QString &each) { return each.startsWith(start); });
        if (line == lines.end())
            found.push_back(std::nullopt);
        else
            found.push_back(answerItems(question, line->mid(start.size())));
    }
    return found;
}

}  // namespace pelto::tools
