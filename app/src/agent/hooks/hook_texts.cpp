/*
 * Turns loosely shaped JSON and optional values into the texts that hooks and the user see. Tool
 * output may have missing keys or values of another type, so small readers check each value's type
 * first and treat a wrong one as absent. The failure and report functions then go through their
 * sources in a fixed order, and the first that applies decides.
 */
#include "agent/hooks/hook_texts.h"

#include <QStringList>
#include <cmath>

namespace pelto::hooks {

namespace {

// The type check comes first because `get` throws on a value of another type.
std::optional<QString> textAt(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<QString>();
}

// Only a JSON `true` counts; the text "true", the number 1 and a missing key all give false.
bool isTrue(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A whole number as JSON may write it (3 or 3.0); none for anything else.
std::optional<qint64> wholeNumberAt(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<qint64>();
    // 127.0 becomes 127, while 1.5 is refused because truncating would change it.
    const double value = found->get<double>();
    // Outside this range the conversion below would be undefined.
    if (!std::isfinite(value) || std::trunc(value) != value || std::abs(value) > 9.0e15)
        return std::nullopt;
    return qint64(value);
}

}  // namespace

QString promptBlockedText(const std::optional<QString> &reason, const QString &message) {
    QStringList parts{QStringLiteral("A UserPromptSubmit hook blocked this message, so it wasn't sent.")};
    // A blank reason is left out, or it would leave an empty paragraph.
    if (reason && !reason->trimmed().isEmpty())
        parts.append(*reason);
    parts.append("The message was: " + message);
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<QString> toolFailureOf(const QString &tool, const Json &output) {
    // Checked before `error`, since a declined call may carry an error text too.
    if (!output.is_object() || isTrue(output, "declined"))
        return std::nullopt;
    const auto error = output.find("error");
    // A null error means none. An error that isn't a text is written as JSON, so {"code": 2} gives
    // {"code":2}.
    if (error != output.end() && !error->is_null())
        return error->is_string() ? error->get<QString>() : QString::fromUtf8(toJsonBytes(*error));
    if (tool != u"runTerminalCommand")
        return std::nullopt;
    const QString stderrText = textAt(output, "stderr").value_or(QString()).trimmed();
    // Comes before the exit code, because a stopped command may have one as well: with 143 the
    // time-out is what gets reported.
    if (isTrue(output, "timedOut"))
        return QString("The command took too long and was stopped.\n" + stderrText).trimmed();
    const std::optional<qint64> exitCode = wholeNumberAt(output, "exitCode");
    // Both values are filled in at once, so a "%1" inside stderr stays as it is. Trimming drops
    // the line break left when stderr is empty.
    if (exitCode && *exitCode != 0)
        return QString("Exit code %1\n%2").arg(QString::number(*exitCode), stderrText).trimmed();
    return std::nullopt;
}

std::optional<QString> subagentReportOf(const Json &output) {
    if (output.is_string())
        return output.get<QString>();
    if (!output.is_object())
        return std::nullopt;
    // A key whose value isn't a text is passed over: with "summary": 3 and "report": "r" the
    // answer is "r".
    for (const char *key : {"summary", "report", "result"})
        if (const std::optional<QString> text = textAt(output, key))
            return text;
    return std::nullopt;
}

}  // namespace pelto::hooks
