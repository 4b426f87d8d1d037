#pragma once
// Writes the records of a chat file: the chat's settings (its metadata), each message with its
// attachments as references to stored contents, a whole record and a change record. Every record
// is one compact JSON line, so a cut-off write damages at most the line it was writing.

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/conversation.h"

namespace pelto {

// The chat without its messages, plus `interruption` (the given one, else how its last reply was
// cut off) when there is one.
Json chatMetadata(const Conversation &conversation,
                  const std::optional<ReplyInterruption> &interruption = std::nullopt);

// A message as a chat file holds it: every attachment, also in other branches, as
// {"name", "mimeType", "file": digest}.
QByteArray encodeStoredMessage(const ChatMessage &message);

// The chat file's messages in file order: readable ones interleaved with the unreadable ones kept.
// `encoded` gives the bytes of each readable message by its index.
std::vector<QByteArray> storedMessageList(const Conversation &conversation,
                                          const std::function<QByteArray(std::size_t)> &encoded);

// The one line of a full write: the metadata with `messages` as its last key, and a line feed.
QByteArray wholeRecord(const QByteArray &metadata, const std::vector<QByteArray> &messages);
// The length `wholeRecord` would have, computed without building it.
qint64 wholeRecordLength(const QByteArray &metadata, const std::vector<QByteArray> &messages);
// A change record: `from` leading messages stay, `messages` follow them, and `metadata` (when
// given) replaces the chat's settings.
QByteArray changeRecord(qsizetype from, const std::vector<QByteArray> &messages, qsizetype firstMessage,
                        const std::optional<QByteArray> &metadata);
// A change of the settings alone.
QByteArray metadataRecord(const QByteArray &metadata);

}  // namespace pelto
