/*
 * Turns what a hook gives back into a HookOutcome and merges the outcomes of several hooks into
 * one. hookOutcome() reads an exit code with its output, while promptHookOutcome() reads a model's
 * answer to the text built by promptHookQuestion(). An unreadable model answer gives no outcome at
 * all, so the caller can tell it from a hook that had nothing to say. The functions keep no state
 * between calls.
 */
#include "agent/hooks/hook_outcomes.h"

#include "shared/core/json.h"

namespace pelto::hooks {

namespace {

// A text value with non-blank content, trimmed; anything else counts as absent.
std::optional<QString> textValue(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const QString text = found->get<QString>().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmpty(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Words are matched exactly, so "Deny" or an unknown word gives no decision rather than a block.
HookDecision decisionOfWord(const QString &word) {
    if (word == u"allow" || word == u"approve")
        return HookDecision::allow;
    if (word == u"ask")
        return HookDecision::ask;
    if (word == u"deny" || word == u"block")
        return HookDecision::block;
    return HookDecision::none;
}

HookOutcome outcomeOfObject(HookEvent event, const Json &object) {
    const auto specificFound = object.find("hookSpecificOutput");
    // Falling back to an empty object lets the lookups below work without checking for the section
    // each time.
    const Json specific = specificFound != object.end() && specificFound->is_object() ? *specificFound : Json::object();
    const std::optional<QString> additionalContext = textValue(specific, "additionalContext");
    switch (event) {
    case HookEvent::preToolUse: {
        std::optional<QString> reason = textValue(specific, "permissionDecisionReason");
        if (!reason)
            reason = textValue(object, "reason");
        // The event's own section wins over the top-level field: with "permissionDecision" as
        // "ask" and "decision" as "block", the result is ask. If the first is present but not
        // text, the second isn't tried and there is no decision. The contains() checks are needed
        // because a const JSON object can't be indexed by a key it lacks.
        const Json *word = nullptr;
        if (specific.contains("permissionDecision"))
            word = &specific["permissionDecision"];
        else if (object.contains("decision"))
            word = &object["decision"];
        const HookDecision decision =
            word && word->is_string() ? decisionOfWord(word->get<QString>()) : HookDecision::none;
        return {additionalContext, decision, reason};
    }
    // Here the decision is an object with a "behavior", not a word. Anything other than allow or
    // deny leaves the request undecided, and a message is kept only for deny.
    case HookEvent::permissionRequest: {
        const auto decision = specific.find("decision");
        if (decision == specific.end() || !decision->is_object())
            return {};
        const auto behavior = decision->find("behavior");
        if (behavior == decision->end() || !behavior->is_string())
            return {};
        if (behavior->get<QString>() == u"allow")
            return {std::nullopt, HookDecision::allow, std::nullopt};
        if (behavior->get<QString>() == u"deny")
            return {std::nullopt, HookDecision::block, textValue(*decision, "message")};
        return {};
    }
    case HookEvent::sessionEnd:
    case HookEvent::notification:
    case HookEvent::preCompact:
        return {};
    case HookEvent::subagentStart:
        return {additionalContext, HookDecision::none, std::nullopt};
    // For the remaining events only the exact word "block" counts, so "deny" has no effect here.
    // The reason is kept even when nothing is blocked.
    default: {
        const auto decision = object.find("decision");
        const bool blocks = decision != object.end() && decision->is_string() && decision->get<QString>() == u"block";
        return {additionalContext, blocks ? HookDecision::block : HookDecision::none, textValue(object, "reason")};
    }
    }
}

std::optional<QString> joined(const QList<std::optional<QString>> &texts) {
    QStringList kept;
    for (const auto &text : texts)
        if (text && !text->isEmpty())
            kept.append(*text);
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral("\n\n"));
}

}  // namespace

HookOutcome hookOutcome(HookEvent event, int exitCode, const QString &errorText, const QString &output) {
    // Exit code 2 means block, and JSON in the output isn't interpreted. The reason is the error
    // text, or the output if the error text is blank. The events listed first can't be blocked
    // this way and give an empty outcome.
    if (exitCode == 2) {
        switch (event) {
        case HookEvent::sessionStart:
        case HookEvent::sessionEnd:
        case HookEvent::notification:
        case HookEvent::preCompact:
        case HookEvent::subagentStart:
        case HookEvent::permissionRequest:
            return {};
        default: {
            const QString error = errorText.trimmed();
            return {std::nullopt, HookDecision::block, nonEmpty(error.isEmpty() ? output.trimmed() : error)};
        }
        }
    }
    // Any other failure, such as exit code 1, gives an empty outcome even if the output holds a
    // valid decision.
    if (exitCode != 0)
        return {};
    const QString trimmed = output.trimmed();
    HookOutcome plain;
    // For these two events plain output is itself context for the model. It also serves when the
    // text starts with a brave but isn't a JSON object; once an object is decoded, its fields
    // replace the raw text.
    if ((event == HookEvent::userPromptSubmit || event == HookEvent::sessionStart) && !trimmed.isEmpty())
        plain.context = trimmed;
    if (!trimmed.startsWith(u'{'))
        return plain;
    const std::optional<Json> decoded = parseJson(trimmed.toUtf8());
    if (!decoded || !decoded->is_object())
        return plain;
    return outcomeOfObject(event, *decoded);
}

std::optional<HookOutcome> promptHookOutcome(HookEvent event, const QString &answer) {
    // Taking the span from the first opening to the last closing brace drops prose around the
    // object: "Sure: {"ok": true}." is read as {"ok": true}. Two separate objects make one span
    // that doesn't parse, so the answer is rejected.
    const qsizetype first = answer.indexOf(u'{');
    const qsizetype last = answer.lastIndexOf(u'}');
    if (first < 0 || last < first)
        return std::nullopt;
    const std::optional<Json> decoded = parseJson(answer.mid(first, last - first + 1).toUtf8());
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    const auto ok = decoded->find("ok");
    if (ok == decoded->end() || !ok->is_boolean())
        return std::nullopt;
    // A met condition gives an empty outcome, not allow, so it doesn't override what other hooks
    // decide. A permission request isn't blocked by a failed condition either.
    if (ok->get<bool>() || event == HookEvent::permissionRequest)
        return HookOutcome{};
    const auto impossible = decoded->find("impossible");
    const bool isImpossible = impossible != decoded->end() && impossible->is_boolean() && impossible->get<bool>();
    // A condition that can't be met must not hold up the stop. On other events "impossible" is
    // ignored and the hook blocks.
    if ((event == HookEvent::stop || event == HookEvent::subagentStop) && isImpossible)
        return HookOutcome{};
    return HookOutcome{std::nullopt, HookDecision::block, textValue(*decoded, "reason")};
}

// Walks the prompt once and copies the JSON straight to the result, so a "$ARGUMENTS" inside the
// event's own data isn't replaced again.
QString promptHookQuestion(const QString &prompt, const QString &inputJson) {
    static const QString placeholder = QStringLiteral("$ARGUMENTS");
    QString filled;
    bool replaced = false;
    for (qsizetype i = 0; i < prompt.size();) {
        // The backslash is dropped and both characters are passed over, so "\$ARGUMENTS" comes out
        // as the plain text "$ARGUMENTS" and doesn't count as a replacement.
        if (prompt[i] == u'\\' && i + 1 < prompt.size() && prompt[i + 1] == u'$') {
            filled += u'$';
            i += 2;
        } else if (prompt.mid(i, placeholder.size()) == placeholder) {
            filled += inputJson;
            replaced = true;
            i += placeholder.size();
        } else {
            filled += prompt[i];
            ++i;
        }
    }
    // Without a placeholder the model would not see the event, so the JSON is added at the end.
    if (!replaced)
        filled += "\n\n" + inputJson;
    return QStringList{
        QStringLiteral("You are evaluating a hook in a coding agent. Decide whether the condition below is met for "
                       "the event, given as JSON."),
        filled,
        QStringLiteral("Answer with a JSON object alone: {\"ok\": true} when it is met, or {\"ok\": false, "
                       "\"reason\": \"why\"} when it is not. Add \"impossible\": true when it can never be met."),
    }
        .join(QStringLiteral("\n\n"));
}

HookOutcome combineHookOutcomes(const QList<HookOutcome> &outcomes) {
    HookDecision decision = HookDecision::none;
    // Relies on the order of HookDecision, none, allow, ask, block, so that the strictest answer
    // wins. Reordering the enum would change which hook prevails.
    for (const HookOutcome &outcome : outcomes)
        decision = std::max(decision, outcome.decision);
    QList<std::optional<QString>> reasons;
    QList<std::optional<QString>> contexts;
    for (const HookOutcome &outcome : outcomes) {
        // Only reasons behind the winning decision are kept, while context is taken from every
        // hook. An allow with "fine" and two blocks with "no tests" and "no docs" give a block
        // whose reason holds the last two, separated by a blank line.
        if (outcome.decision == decision)
            reasons.append(outcome.reason);
        contexts.append(outcome.context);
    }
    return {joined(contexts), decision, joined(reasons)};
}

}  // namespace pelto::hooks
