/*
 * Builds the request for a commit message and cleans the model's answer. The system prompt forbids
 * fences and quotes, and cleanCommitMessage removes them for replies that have them all the same.
 */
#include "features/git/commit_message_text.h"

#include <QRegularExpression>

namespace pelto {

const QString kCommitMessageSystemPrompt = QStringLiteral(
    "You write git commit messages. Reply with only the message: a summary line of at most 72 characters, then, "
    "if the change needs explaining, a blank line and a short body wrapped at 72 characters. No code fences or "
    "quotes. When recent commit messages are given, follow their conventions (prefixes like `feat:` or ticket "
    "numbers, capitalization, tense, language, length and whether there is a body) but describe these changes, "
    "not theirs. Without them, write the summary in the imperative mood. Say what changed and, in the body, why, "
    "from what the changes show: don't invent reasons, issue numbers or effects they don't show, and don't list "
    "every file.");

QString commitMessagePrompt(const QString &summary, const QStringList &recentMessages) {
    QStringList parts;
    if (!recentMessages.isEmpty()) {
        QStringList wrapped;
        // Each message gets its own commit element, so a body with blank lines can't be taken for
        // the start of the next message.
        for (const QString &message : recentMessages)
            wrapped.append(QStringLiteral("<commit>\n") + message + QStringLiteral("\n</commit>"));
        parts.append(QStringLiteral("Recent commit messages in this repository, newest first:\n\n") +
                     wrapped.join(u'\n'));
    }
    parts.append(QStringLiteral("Write a commit message for these changes:\n\n") + summary);
    return parts.join(QStringLiteral("\n\n"));
}

QString cleanCommitMessage(const QString &reply) {
    // The pattern is anchored at both ends, which is why the reply is trimmed first. A fence
    // inside a longer message doesn't match and stays.
    static const QRegularExpression fenced(QStringLiteral("\\A```[A-Za-z0-9_-]*\\n([\\s\\S]*?)\\n?```\\z"));
    QString text = reply.trimmed();
    if (const QRegularExpressionMatch match = fenced.match(text); match.hasMatch())
        text = match.captured(1).trimmed();
    // Runs after the fence is gone, so a quoted line inside a fence loses both wrappings. The
    // length check keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

}  // namespace pelto
