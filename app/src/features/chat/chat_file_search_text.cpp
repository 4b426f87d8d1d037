#include "features/chat/chat_file_search_text.h"

#include <simdjson.h>
#include <vector>

namespace pelto {

namespace {

namespace dom = simdjson::dom;

QString textOf(dom::element message) {
    std::string_view text;
    if (message.is_object() && !message["text"].get(text))
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return {};
}

class TextReader {
public:
    // False when the record has a shape the chat file reader would set aside.
    bool apply(dom::object record) {
        dom::element id;
        if (!record["id"].get(id)) {
            texts_.clear();
            dom::array messages;
            if (!record["messages"].get(messages))
                for (dom::element message : messages)
                    texts_.push_back(textOf(message));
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
            if (from < 0)
                from = 0;
            if (size_t(from) < texts_.size())
                texts_.resize(size_t(from));
            for (dom::element message : messages)
                texts_.push_back(textOf(message));
        }
        return true;
    }

    bool failed() const { return failed_; }
    bool read() const { return read_; }

    QString joined() const {
        QString out;
        qsizetype length = texts_.empty() ? 0 : qsizetype(texts_.size()) - 1;
        for (const QString &text : texts_)
            length += text.size();
        out.reserve(length);
        for (size_t i = 0; i < texts_.size(); ++i) {
            if (i > 0)
                out += QChar(0);
            out += texts_[i];
        }
        return out;
    }

private:
    std::vector<QString> texts_;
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
        qsizetype end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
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
