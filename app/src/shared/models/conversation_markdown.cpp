/*
 * Exports a chat as Markdown: a title, then one block for each message, with blank lines between
 * the pieces. A model's reply is cut at the offsets of its tool calls, so each call appears as a
 * quoted line where it happened in the text. Attachments and sources follow as lists, and empty
 * pieces are removed before joining so they leave no gaps.
 */
#include "shared/models/conversation_markdown.h"

#include <algorithm>

#include "shared/models/left_whole_characters.h"
#include "shared/models/trimmed_end.h"

namespace pelto {

namespace {

// Counted in UTF-16 units; the ellipsis comes on top.
constexpr qsizetype summaryLimit = 200;

// The one input value that says what a call worked on, on one line.
QString callSummary(const ToolCall &call) {
    const Json input = call.input();
    QString summary;
    bool found = false;
    // The order of the keys decides, not the order in the input: with both a path and a command,
    // the command is shown.
    if (input.is_object())
        for (const char *key : {"command", "path", "url", "pattern", "skillName"})
            if (auto it = input.find(key); it != input.end() && it->is_string()) {
                summary = it->get<QString>();
                found = true;
                break;
            }
    // Without a known text key the whole input is shown as JSON; a null input leaves the summary
    // empty.
    if (!found && !input.is_null())
        summary = QString::fromUtf8(toJsonBytes(input));
    // The pair goes first, or each Windows line end would become two spaces.
    summary.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    summary.replace(u'\n', u' ');
    summary.replace(u'\r', u' ');
    if (summary.size() > summaryLimit)
        summary = leftWholeCharacters(summary, summaryLimit) + QStringLiteral("…");
    return summary;
}

QString callName(const ToolCall &call) {
    // The export must not fail on a damaged request; an unnamed call still shows where it was.
    return call.hasName() ? call.name() : QString();
}

QString replyText(const ChatMessage &message) {
    QStringList pieces;
    const QString &text = message.text;
    qsizetype position = 0;
    for (const ToolCall &call : message.toolCalls) {
        // Keeps offsets from running backwards or past the text, so no text is repeated or lost.
        // With offsets 6 and 2, the second call is placed at 6 as well.
        const qsizetype offset = std::clamp<qsizetype>(call.offset, position, text.size());
        pieces << text.mid(position, offset - position).trimmed();
        // Trims the space left behind when the summary is empty.
        pieces << trimmedEnd(QStringLiteral("> `") + callName(call) + QStringLiteral("` ") + callSummary(call));
        position = offset;
    }
    pieces << text.mid(position).trimmed();
    pieces.removeAll(QString());
    return pieces.join(QStringLiteral("\n\n"));
}

QString messageBlock(const ChatMessage &message, const QString &assistantLabel, const QString &userLabel) {
    QString heading = message.role == ChatRole::user ? userLabel : assistantLabel;
    if (message.role == ChatRole::model && message.model)
        heading += QStringLiteral(" (") + *message.model + QStringLiteral(")");
    QStringList pieces{QStringLiteral("## ") + heading};
    pieces << (message.role == ChatRole::user ? message.text.trimmed() : replyText(message));
    QStringList attachments;
    for (const Attachment &attachment : message.attachments)
        attachments << QStringLiteral("- 📎 `") + attachment.name() + QStringLiteral("`");
    pieces << attachments.join(u'\n');
    QStringList sources;
    for (const WebSource &source : WebSource::shown(message.sources))
        sources << QStringLiteral("- [") + source.label() + QStringLiteral("](") + source.url + QStringLiteral(")");
    pieces << sources.join(u'\n');
    pieces.removeAll(QString());
    return pieces.join(QStringLiteral("\n\n"));
}

}  // namespace

QString conversationMarkdown(const Conversation &conversation, const QString &assistantLabel,
                             const QString &userLabel) {
    QStringList blocks{QStringLiteral("# ") + conversation.title};
    for (const ChatMessage &message : conversation.messages)
        blocks << messageBlock(message, assistantLabel, userLabel);
    return blocks.join(QStringLiteral("\n\n")) + u'\n';
}

}  // namespace pelto
