/*
 * Covers both ends of writing a merge request with a model: it picks the source branch and remote
 * from a git status, builds the system and user prompts, and splits the reply into title and
 * description. The system prompt and parseMergeRequest depend on each other: the prompt demands
 * the title alone on the first line, and the parser takes that line as the title. A change to the
 * reply's layout has to be made in both.
 */
#include "features/git/merge_request_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace pelto {

std::optional<MergeRequestSource> mergeRequestSource(const GitStatus &status) {
    if (!status.branch || status.remotes.isEmpty())
        return std::nullopt;
    if (status.upstream) {
        // "origin-fork/x" belongs to origin-fork, not to origin: longer names are tried first.
        QStringList remotes = status.remotes;
        std::stable_sort(remotes.begin(), remotes.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &remote : remotes) {
            // The slash belongs to the prefix, so "origin" does not match "origin-fork/x". The
            // length order decides when one remote's name continues another's: with remotes "a"
            // and "a/b", the upstream "a/b/x" gives branch "x" on "a/b".
            const QString prefix = remote + u'/';
            if (status.upstream->startsWith(prefix))
                return MergeRequestSource{status.upstream->mid(prefix.size()), remote};
        }
    }
    const QString origin = QStringLiteral("origin");
    // Also reached when the upstream starts with no known remote's name. first() has an element
    // because an empty list returned at the top.
    return MergeRequestSource{*status.branch, status.remotes.contains(origin) ? origin : status.remotes.first()};
}

QString mergeRequestLanguageInstruction(const std::optional<QString> &language) {
    if (!language)
        return QStringLiteral("Write in the language of the commit messages.");
    return QStringLiteral("Write the title and description in ") + *language +
           QStringLiteral(
               ", whatever language the commit messages are in; keep code, identifiers, paths and "
               "commands as they are.");
}

QString mergeRequestSystemPrompt(const std::optional<QString> &instructions, const std::optional<QString> &language) {
    QString prompt =
        QStringLiteral(
            "You write merge requests. Reply with only the title on the first line, at most 72 characters, "
            "then a blank line and a Markdown description: a short summary of what the change does and "
            "why, then a bulleted list of the notable changes, and how to test them if the changes show "
            "it. Describe only what the commits and diff show: don't invent motivations, issue links or "
            "test results. No code fence around the reply. ") +
        mergeRequestLanguageInstruction(language);
    const QString own = instructions.value_or(QString()).trimmed();
    // Blank instructions add no block. The added text repeats the rule about the title line, since
    // a repository's own template could otherwise move the title away from where the parser looks.
    if (!own.isEmpty()) {
        prompt += QStringLiteral(
                      "\n\nThe repository asks for these instructions to be followed. Where they differ from the "
                      "above about what the description says or how it is laid out (a template, sections, tone, "
                      "length), follow them, and use any skill they name, but still put only the title on the first "
                      "line and describe only what the changes show:\n\n<instructions>\n") +
                  own + QStringLiteral("\n</instructions>");
    }
    return prompt;
}

QString mergeRequestPrompt(const QString &changes) {
    return QStringLiteral("Write a merge request for these changes:\n\n") + changes;
}

MergeRequestText parseMergeRequest(const QString &reply) {
    // Matches at the start of the line only: "## Fix login" and "title: Fix login" both become
    // "Fix login".
    static const QRegularExpression label(QStringLiteral("^#+\\s*|^(?:Title:\\s*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Trimming first keeps leading blank lines from being taken as the title. Splitting yields at
    // least one element even for an empty reply, so takeFirst() has something to take.
    QStringList lines = reply.trimmed().split(u'\n');
    QString title = lines.takeFirst();
    const QRegularExpressionMatch match = label.match(title);
    if (match.hasMatch())
        title.remove(0, match.capturedEnd());
    // The description comes first in the struct; both fields are strings, so swapping them would
    // still compile. Trimming the rest drops the blank line after the title.
    return MergeRequestText{lines.join(u'\n').trimmed(), title.trimmed()};
}

}  // namespace pelto
