/*
 * Turns the text of a chat file into one conversation by replaying its lines in order.
 * readChatFile cuts the text into lines with chatFileLineEnd, parses each, and hands the objects
 * to a Reader, which holds the settings and the message list apart until result() joins them. A
 * line that fails to parse or that the Reader refuses is reported and skipped, while a file
 * without a usable whole record ends in an exception.
 */
#include "features/chat/chat_file_reader.h"

#include <cstring>

#include "features/chat/chat_file_error.h"
#include "shared/core/json_in_place.h"

namespace pelto {

namespace {

class Reader {
public:
    // False when the record is damaged: its shape is not one this reader knows.
    bool apply(Json &&record) {
        // A whole record replaces settings and messages alike, whatever came before it. Without a
        // `messages` array the chat starts with an empty list.
        if (record.contains("id")) {
            Json messages = Json::array();
            if (auto found = record.find("messages"); found != record.end()) {
                if (found->is_array())
                    messages = std::move(*found);
                record.erase(found);
            }
            metadata_ = std::move(record);
            messages_ = std::move(messages);
            read_ = true;
            return true;
        }
        const auto conversation = record.find("conversation");
        if (conversation != record.end() && !conversation->is_object())
            return false;
        const auto from = record.find("from");
        const bool changesMessages = from != record.end() && from->is_number_integer();
        const auto messages = record.find("messages");
        // The shape checks come before any change of state, so a refused record leaves the chat as
        // it was.
        if (changesMessages && (messages == record.end() || !messages->is_array()))
            return false;
        if (!read_)
            throw ChatFileError(QStringLiteral("A saved change comes before the conversation it changes."));
        if (changesMessages) {
            // A negative `from` counts as 0. With three messages, 1 keeps the first and drops two,
            // while 9 keeps all three; the record's messages then follow.
            const qint64 kept = std::max<qint64>(0, from->get<qint64>());
            if (static_cast<std::size_t>(kept) < messages_.size())
                messages_.erase(messages_.begin() + kept, messages_.end());
            for (Json &message : *messages)
                messages_.push_back(std::move(message));
        }
        if (conversation != record.end()) {
            Json replaced = std::move(*conversation);
            // The list is changed only through `from`, so a `messages` key inside the settings is
            // dropped; result() adds the real list.
            replaced.erase("messages");
            metadata_ = std::move(replaced);
        }
        return true;
    }

    Json result() && {
        if (!read_)
            throw ChatFileError(QStringLiteral("The file holds no conversation."));
        metadata_["messages"] = std::move(messages_);
        return std::move(metadata_);
    }

private:
    bool read_ = false;
    Json metadata_;
    Json messages_;
};

}  // namespace

qsizetype chatFileLineEnd(QByteArrayView text, qsizetype start) {
    // A chat's whole record is one line of many megabytes; looking for the line feed first bounds
    // the search for the rarer carriage return to that line, so the text is read about twice in all.
    const char *begin = text.data() + start;
    const size_t left = size_t(text.size() - start);
    const auto *feed = static_cast<const char *>(std::memchr(begin, '\n', left));
    // For "ab\r\ncd" the feed is at 3, so the return is sought in the first three bytes and found
    // at 2, which is the line's end.
    const size_t length = feed ? size_t(feed - begin) : left;
    const auto *ret = static_cast<const char *>(std::memchr(begin, '\r', length));
    return start + qsizetype(ret ? size_t(ret - begin) : length);
}

ChatFileContent readChatFile(QByteArrayView text, qsizetype spareAfter) {
    ChatFileContent content;
    Reader reader;
    const qsizetype size = text.size();
    const bool endsWithBreak = size > 0 && (text.back() == '\n' || text.back() == '\r');
    qsizetype start = 0;
    qsizetype number = 0;
    while (start < size) {
        const qsizetype end = chatFileLineEnd(text, start);
        qsizetype next = end;
        // "\r\n" is passed as one break; counted as two, it would add a blank line and shift the
        // numbers of later damaged lines.
        if (next < size)
            next += (text[next] == '\r' && next + 1 < size && text[next + 1] == '\n') ? 2 : 1;
        ++number;
        const QByteArrayView line = text.sliced(start, end - start);
        start = next;
        // Blank lines are skipped but still counted, so reported numbers match the file.
        if (line.isEmpty())
            continue;
        // A line is followed by the rest of the text, so only the last few need a copy to parse.
        const bool readAheadFollows = size - end + spareAfter >= jsonReadAhead;
        std::optional<Json> record = readAheadFollows ? parseJsonInPlace(line) : parseJson(line);
        if (record && record->is_object() && reader.apply(std::move(*record)))
            continue;
        // Only a last line without a break can be a cut-off write. The same bad text followed by a
        // break was written to its end, so it counts as damaged and is kept.
        if (start >= size && !endsWithBreak)
            content.tornTail = true;
        else
            content.damaged.push_back({number, line.toByteArray()});
    }
    content.conversation = std::move(reader).result();
    return content;
}

}  // namespace pelto
