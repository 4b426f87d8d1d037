#pragma once
// Finding a query in chat texts: a literal, case-insensitive match, shown as a short snippet of the
// message around it that never reaches into a neighbouring message.

#include <QString>
#include <QStringMatcher>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/chat_message.h"

namespace pelto {

struct SearchSnippet {
    QString text;
    qsizetype start = 0;  // where the match begins in `text`
    qsizetype end = 0;

    bool operator==(const SearchSnippet &) const = default;
};

// The query matched literally, ignoring letter case character by character.
QStringMatcher searchPattern(const QString &query);

// The snippet around the first match in `text`, whose messages are separated by NUL characters;
// none without a match.
std::optional<SearchSnippet> snippetOf(const QString &text, const QStringMatcher &pattern);

// The snippet of the first message of a chat in memory whose text holds the match, read message by
// message as a chat file's text would be.
std::optional<SearchSnippet> searchMessages(const std::vector<ChatMessage> &messages, const QStringMatcher &pattern);

// A chat's searchable text: the `text` of every message of its current branch, joined by NUL.
QString chatSearchText(const Json &messages);

}  // namespace pelto
