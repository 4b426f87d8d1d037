#include "features/chat/chat_file_search_text.h"

#include <simdjson.h>
#include <string>
#include <vector>

#include "features/chat/chat_file_reader.h"

namespace pelto {

namespace {

namespace dom = simdjson::dom;

// The texts are gathered as UTF-8 in one buffer, each after a NUL but the first, and turned into
// UTF-16 once at the end: one allocation per chat instead of one per message, which is most of
// what a search over thousands of chats would otherwise spend.
class TextReader {
public:
    // False when the record has a shape the chat file reader would set aside.
    bool apply(dom::object record) {
        dom::element id;
        if (!record["id"].get(id)) {
            keepFirst(0);
            dom::array messages;
            if (!record["messages"].get(messages))
                for (dom::element message : messages)
                    append(message);
            read_ = true;
            return true;
        }
        dom::element conversation;
        if (!record["conversation"].get(conversation) && !conversation.is_object())
            return false;
        int64_t from = 0;
        const bool changesMessages = !record["from"].get(from);
        dom::array messages;
        if (changesMessages && record["messages"].get(messages))
            return false;
        if (!read_) {
            failed_ = true;
            return true;
        }
        if (changesMessages) {
            keepFirst(size_t(std::max<int64_t>(from, 0)));
            for (dom::element message : messages)
                append(message);
        }
        return true;
    }

    bool failed() const { return failed_; }
    bool read() const { return read_; }

    QString joined() const { return QString::fromUtf8(utf8_.data(), qsizetype(utf8_.size())); }

private:
    void keepFirst(size_t count) {
        if (count >= starts_.size())
            return;
        utf8_.resize(count == 0 ? 0 : starts_[count] - 1);
        starts_.resize(count);
    }

    // A message without a text, or that is no object, still takes its place.
    void append(dom::element message) {
        if (!starts_.empty())
            utf8_ += '\0';
        starts_.push_back(utf8_.size());
        std::string_view text;
        if (message.is_object() && !message["text"].get(text))
            utf8_ += text;
    }

    std::string utf8_;
    std::vector<size_t> starts_;  // where each message's text begins in utf8_
    bool read_ = false;
    bool failed_ = false;
};

}  // namespace

std::optional<QString> searchTextOfChatFile(QByteArrayView bytes) {
    thread_local dom::parser parser;
    TextReader reader;
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size && !reader.failed()) {
        const qsizetype end = chatFileLineEnd(bytes, start);
        const std::string_view line(bytes.data() + start, size_t(end - start));
        start = end < size ? end + 1 : end;
        if (line.empty())
            continue;
        dom::element root;
        dom::object record;
        // Torn and damaged lines, and the rare numbers this parser doesn't take, are left to the
        // chat file reader, which knows what to make of each.
        if (parser.parse(line.data(), line.size(), true).get(root) || root.get(record) || !reader.apply(record))
            return std::nullopt;
    }
    if (reader.failed() || !reader.read())
        return std::nullopt;
    return reader.joined();
}

}  // namespace pelto
