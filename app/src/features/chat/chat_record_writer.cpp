/*
 * Builds the lines of a chat file from byte pieces that are already encoded. Metadata and messages
 * are turned into compact JSON first, storedMessageList puts the messages in file order, and the
 * record functions join the pieces without parsing them again. Every piece must therefore be
 * complete, valid JSON without a line feed.
 */
#include "features/chat/chat_record_writer.h"

#include <numeric>

#include "shared/models/record_writer.h"

namespace pelto {

Json chatMetadata(const Conversation &conversation, const std::optional<ReplyInterruption> &interruption) {
    Json metadata = conversation.metadataJson();
    // With neither a given interruption nor one from the last reply, this adds no key.
    if (const std::optional<ReplyInterruption> cut = interruption ? interruption : conversation.lastReplyInterruption())
        metadata["interruption"] = cut->toJson();
    return metadata;
}

QByteArray encodeStoredMessage(const ChatMessage &message) {
    // Writes the content's digest in place of the content, which keeps the line small however
    // large the attachment is.
    const AttachmentEncoder reference = [](const Attachment &attachment) -> std::optional<Json> {
        Json json = recordObject(3);
        json["name"] = attachment.name();
        json["mimeType"] = attachment.mimeType();
        json["file"] = attachment.contentDigest();
        return json;
    };
    return toJsonBytes(message.toJson(reference));
}

std::vector<QByteArray> storedMessageList(const Conversation &conversation,
                                          const std::function<QByteArray(std::size_t)> &encoded) {
    std::vector<QByteArray> list;
    list.reserve(conversation.messages.size() + conversation.unreadableMessages.size());
    if (conversation.unreadableMessages.empty()) {
        for (std::size_t i = 0; i < conversation.messages.size(); ++i)
            list.push_back(encoded(i));
        return list;
    }
    // Unreadable messages go back among the others, so that no save drops what a later version of
    // the app might still read.
    const std::vector<qsizetype> places = unreadablePlaces(conversation.messages, conversation.unreadableMessages);
    // Sorts indexes, not the messages, and stably, so unreadable messages sharing a place keep
    // their order. With two readable messages and places {2, 0}, byPlace becomes {1, 0} and the
    // list reads: unreadable 1, readable 0, readable 1, unreadable 0.
    std::vector<std::size_t> byPlace(places.size());
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::stable_sort(byPlace.begin(), byPlace.end(),
                     [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    auto next = byPlace.begin();
    // Runs one step past the last readable message, for unreadable ones that belong at the end.
    for (std::size_t i = 0; i <= conversation.messages.size(); ++i) {
        for (; next != byPlace.end() && places[*next] == static_cast<qsizetype>(i); ++next)
            list.push_back(toJsonBytes(conversation.unreadableMessages[*next].stored));
        if (i < conversation.messages.size())
            list.push_back(encoded(i));
    }
    return list;
}

namespace {

void appendJoined(QByteArray &out, const std::vector<QByteArray> &messages, std::size_t first) {
    for (std::size_t i = first; i < messages.size(); ++i) {
        if (i > first)
            out += ',';
        out += messages[i];
    }
}

}  // namespace

qint64 wholeRecordLength(const QByteArray &metadata, const std::vector<QByteArray> &messages) {
    // The metadata's closing brace gives way to `,"messages":[` (13 bytes), the list ends with `]}`
    // and a line feed, and n messages need n - 1 commas.
    qint64 length = metadata.size() - 1 + 13 + 3;
    // For the metadata {"id":"a"} (10 bytes) and two messages {} the sum is 10 - 1 + 13 + 3, plus
    // 4 for the messages and 1 for the comma: 30.
    for (const QByteArray &message : messages)
        length += message.size();
    if (messages.size() > 1)
        length += static_cast<qint64>(messages.size()) - 1;
    return length;
}

QByteArray wholeRecord(const QByteArray &metadata, const std::vector<QByteArray> &messages) {
    QByteArray out;
    out.reserve(wholeRecordLength(metadata, messages));
    // Needs metadata with at least one key; an empty object would leave a comma right after the
    // opening brace.
    out += QByteArrayView(metadata).chopped(1);
    out += QByteArrayLiteral(",\"messages\":[");
    appendJoined(out, messages, 0);
    out += QByteArrayLiteral("]}\n");
    return out;
}

// `from` counts messages in the file, `firstMessage` is an index into `messages`. With both 2 and
// messages a, b, c, only c is written. The "messages" key stays even when the list is empty,
// because the search text reader refuses a record that has "from" without it.
QByteArray changeRecord(qsizetype from, const std::vector<QByteArray> &messages, qsizetype firstMessage,
                        const std::optional<QByteArray> &metadata) {
    QByteArray out = QByteArrayLiteral("{\"from\":") + QByteArray::number(from) + QByteArrayLiteral(",\"messages\":[");
    appendJoined(out, messages, static_cast<std::size_t>(firstMessage));
    out += ']';
    if (metadata)
        out += QByteArrayLiteral(",\"conversation\":") + *metadata;
    out += QByteArrayLiteral("}\n");
    return out;
}

// Without "from", the search text reader leaves the messages as they are.
QByteArray metadataRecord(const QByteArray &metadata) {
    return QByteArrayLiteral("{\"conversation\":") + metadata + QByteArrayLiteral("}\n");
}

}  // namespace pelto
