/*
 * Turns the text of a rules file into three lists of command prefixes. parseCodexRules finds the
 * calls with a regular expression, cuts out their arguments with balancedArguments, and looks for
 * the decision and the start of the pattern inside that cut. StarlarkList then reads the pattern
 * literal and expandPattern multiplies it out into prefixes. A stage that fails records a problem
 * for that call and the loop goes on to the next one.
 */
#include "agent/permissions/codex_rules.h"

#include <QRegularExpression>

namespace pelto::permissions {

namespace {

constexpr qsizetype mostCombinations = 64;

// The command prefixes a pattern stands for: every combination of its elements' alternatives.
std::optional<QStringList> expandPattern(const std::vector<StarlarkList::Element> &elements, QString &reason) {
    // Starts with one empty combination, since the loop extends what is already there and would
    // make nothing from an empty vector. For ["git", ["push", "pull"]] it grows from {[]} to
    // {[git]} to {[git, push], [git, pull]}.
    std::vector<QStringList> combinations{{}};
    for (const StarlarkList::Element &element : elements) {
        // An empty inner list would leave `next` empty and so wipe out the whole product; the
        // caller gets a reason instead of a rule that yields no prefix.
        if (element.strings.isEmpty()) {
            reason = QStringLiteral("a pattern element has no alternatives");
            return std::nullopt;
        }
        // Prefixes are joined with single spaces below, so a token "run build" could no longer be
        // told from the two tokens "run" and "build".
        for (const QString &alternative : element.strings)
            if (alternative.isEmpty() || alternative.contains(QRegularExpression(QStringLiteral("\\s")))) {
                reason = QStringLiteral("the pattern token \"%1\" is empty or holds white space").arg(alternative);
                return std::nullopt;
            }
        std::vector<QStringList> next;
        for (const QStringList &combination : combinations)
            for (const QString &alternative : element.strings) {
                next.push_back(combination + QStringList{alternative});
                // Checked after each push, so the work stops at the 65th combination however many
                // alternatives are still to come.
                if (static_cast<qsizetype>(next.size()) > mostCombinations) {
                    reason = QStringLiteral("the pattern makes more than 64 commands");
                    return std::nullopt;
                }
            }
        combinations = std::move(next);
    }
    QStringList prefixes;
    for (const QStringList &combination : combinations)
        prefixes.append(combination.join(u' '));
    return prefixes;
}

}  // namespace

// `open` must be the index of an opening bracket: the first step then raises the depth to 1, and
// the close that meets depth 1 is its partner. For "(a[0])" with `open` 0, the "]" lowers the
// depth from 2 to 1 and the ")" at index 5 returns the four characters "a[0]".
std::optional<QString> balancedArguments(const QString &text, qsizetype open) {
    int depth = 0;
    // A null character means the scan is outside quotes; otherwise this holds the quote that ends
    // the string, so the other kind may appear inside it.
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            if (depth == 1)
                return text.sliced(open + 1, i - open - 1);
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<StarlarkList::Element>> StarlarkList::parse() { return list(false); }

// `nested` is true while reading an inner list. A further "[" is then left to string(), which
// refuses it, so lists go one level deep.
std::optional<std::vector<StarlarkList::Element>> StarlarkList::list(bool nested) {
    if (!take(u'['))
        return std::nullopt;
    std::vector<Element> elements;
    while (true) {
        // Looking for "]" before an item accepts both an empty list and a comma after the last
        // item.
        skipSpace();
        if (position_ < text_.size() && text_[position_] == u']') {
            ++position_;
            return elements;
        }
        if (!nested && position_ < text_.size() && text_[position_] == u'[') {
            std::optional<std::vector<Element>> inner = list(true);
            if (!inner)
                return std::nullopt;
            // The inner items hold one string apiece, so collecting them gives the alternatives
            // for this place in the command. An empty inner list passes here and is turned down by
            // expandPattern.
            Element element{{}, true};
            for (const Element &item : *inner)
                element.strings.append(item.strings);
            elements.push_back(std::move(element));
        } else {
            std::optional<QString> item = string();
            if (!item)
                return std::nullopt;
            elements.push_back({{*item}, false});
        }
        skipSpace();
        // After an item comes a comma or the closing bracket; two strings side by side make the
        // whole list unreadable.
        if (take(u','))
            continue;
        if (take(u']'))
            return elements;
        return std::nullopt;
    }
}

// Expects the position to be on the quote already, which is why list() skips white space first.
std::optional<QString> StarlarkList::string() {
    if (position_ >= text_.size() || (text_[position_] != u'"' && text_[position_] != u'\''))
        return std::nullopt;
    const QChar quote = text_[position_++];
    QString value;
    while (position_ < text_.size()) {
        const QChar c = text_[position_++];
        if (c == quote)
            return value;
        // Drops the backslash and keeps the next character as it is: \" gives a quote, and \n
        // gives the letter n, not a line break.
        if (c == u'\\' && position_ < text_.size())
            value += text_[position_++];
        else
            value += c;
    }
    return std::nullopt;
}

void StarlarkList::skipSpace() {
    while (position_ < text_.size() && text_[position_].isSpace())
        ++position_;
}

bool StarlarkList::take(QChar expected) {
    skipSpace();
    if (position_ < text_.size() && text_[position_] == expected) {
        ++position_;
        return true;
    }
    return false;
}

CodexRules parseCodexRules(const QString &text) {
    static const QRegularExpression call(QStringLiteral("\\bprefix_rule\\s*\\("));
    static const QRegularExpression decisionPattern(QStringLiteral("\\bdecision\\s*=\\s*[\"']([A-Za-z0-9_]+)[\"']"));
    static const QRegularExpression patternStart(QStringLiteral("\\bpattern\\s*=\\s*\\["));
    CodexRules result;
    auto skip = [&](qsizetype at, const QString &reason) {
        result.problems.push_back(
            {QStringLiteral("Skipped a prefix_rule call in"), QString(), lineAt(text, at), reason});
    };
    for (auto matches = call.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype at = match.capturedStart();
        // The expression ends with the bracket, so the last captured character is the "(" that
        // balancedArguments needs.
        const std::optional<QString> arguments = balancedArguments(text, match.capturedEnd() - 1);
        if (!arguments) {
            skip(at, QStringLiteral("its brackets don't close"));
            continue;
        }
        // Without a match this is an empty string, which equals none of the three decisions and
        // later selects the "no decision" reason.
        const QString decision = decisionPattern.match(*arguments).captured(1);
        QStringList *list = decision == QLatin1String("allow")       ? &result.rules.allowPrefixes
                            : decision == QLatin1String("prompt")    ? &result.rules.askCommands
                            : decision == QLatin1String("forbidden") ? &result.rules.denyCommands
                                                                     : nullptr;
        if (!list) {
            skip(at, decision.isEmpty() ? QStringLiteral("it has no decision")
                                        : QStringLiteral("\"%1\" isn't a decision").arg(decision));
            continue;
        }
        const QRegularExpressionMatch start = patternStart.match(*arguments);
        // StarlarkList keeps a reference to the text it reads, so it is given `arguments`, which
        // outlives the temporary reader.
        std::optional<std::vector<StarlarkList::Element>> elements;
        if (start.hasMatch())
            elements = StarlarkList(*arguments, start.capturedEnd() - 1).parse();
        // An empty pattern has to stop here, because expandPattern would turn it into one empty
        // prefix.
        if (!elements || elements->empty()) {
            skip(at, QStringLiteral("its pattern isn't a list of quoted words"));
            continue;
        }
        QString reason;
        const std::optional<QStringList> prefixes = expandPattern(*elements, reason);
        if (!prefixes) {
            skip(at, reason);
            continue;
        }
        // Runs after the whole pattern has expanded, so a refused call adds none of its
        // combinations.
        for (const QString &prefix : *prefixes)
            list->append(prefix);
    }
    return result;
}

}  // namespace pelto::permissions
