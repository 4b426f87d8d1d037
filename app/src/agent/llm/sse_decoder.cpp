/*
 * Decodes a server-sent event stream in steps: the splitter hands over checked lines, onLine adds
 * each field to the event being built, and dispatch closes that event at a blank line or the end
 * of the stream. The open event and hasData_ carry over between feed calls, so chunks must come in
 * stream order, with finish last. Broken encoding or oversized input throws SseFormatError.
 */
#include "agent/llm/sse_decoder.h"

#include <cstring>

namespace pelto::llm {

bool isValidUtf8(QByteArrayView bytes) {
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = s + bytes.size();
    while (s < end) {
        // Most of a stream is ASCII: step over it eight bytes at a time.
        while (end - s >= 8) {
            quint64 word;
            std::memcpy(&word, s, 8);
            // A set top bit in one of the eight bytes means non-ASCII; the code below then steps
            // singly up to that byte, whatever the machine's byte order.
            if (word & 0x8080808080808080ULL)
                break;
            s += 8;
        }
        if (s == end)
            break;
        const unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int extra;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;  // no overlong forms
            else if (c == 0xED)
                high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        // Keeps s[1] to s[extra] inside the buffer: E2 82 at the end leaves 2 bytes with extra = 2
        // and fails here.
        if (end - s <= extra)
            return false;
        if (s[1] < low || s[1] > high)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((s[i] & 0xC0) != 0x80)
                return false;
        s += extra + 1;
    }
    return true;
}

SseFormatError::SseFormatError(const QString &problem)
    : genkit::ModelError(genkit::StatusCode::dataLoss,
                         QStringLiteral("The model's answer could not be read: %1").arg(problem)) {}

SseLineSplitter::SseLineSplitter(qsizetype maxLineBytes) : maxLineBytes_(maxLineBytes) {}

void SseLineSplitter::checkLine(QByteArrayView line) const {
    if (line.size() > maxLineBytes_)
        throw SseFormatError(QStringLiteral("a line of its event stream is longer than the limit."));
    if (!isValidUtf8(line))
        throw SseFormatError(QStringLiteral("its event stream is not valid UTF-8."));
}

void SseLineSplitter::keep(QByteArrayView part) {
    // Counts bytes kept from earlier chunks, so a line that never ends is refused before pending_
    // outgrows the bound.
    if (pending_.size() + part.size() > maxLineBytes_)
        throw SseFormatError(QStringLiteral("a line of its event stream is longer than the limit."));
    pending_.append(part);
}

SseDecoder::SseDecoder(qsizetype maxEventBytes) : maxEventBytes_(maxEventBytes), lines_(maxEventBytes) {}

void SseDecoder::feed(QByteArrayView chunk, std::vector<SseEvent> &events) {
    lines_.feed(chunk, [&](QByteArrayView line) { onLine(line, events); });
}

void SseDecoder::finish(std::vector<SseEvent> &events) {
    lines_.finish([&](QByteArrayView line) { onLine(line, events); });
    dispatch(events);
}

void SseDecoder::onLine(QByteArrayView line, std::vector<SseEvent> &events) {
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == ':')
        return;
    const qsizetype colon = line.indexOf(':');
    QByteArrayView field = colon < 0 ? line : line.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (!value.isEmpty() && value.front() == ' ')
        value = value.sliced(1);
    if (field == "data") {
        // The 1 stands for the joining line break and is counted even on the first data line. With
        // a bound of 64, two 40-byte values need 40 + 40 + 1 = 81 and throw.
        if (current_.data.size() + value.size() + 1 > maxEventBytes_)
            throw SseFormatError(QStringLiteral("an event of its stream is larger than the limit."));
        // Tests hasData_ rather than the size of data, because an empty first data line still
        // needs its line break before the second.
        if (hasData_)
            current_.data.append('\n');
        current_.data.append(value);
        hasData_ = true;
    } else if (field == "event") {
        current_.type = value.toByteArray();
    } else if (field == "id") {
        if (!value.contains('\0'))
            current_.id = value.toByteArray();
    }
    // "retry" and unknown fields: a client of a single request has no use for them.
}

void SseDecoder::dispatch(std::vector<SseEvent> &events) {
    if (hasData_) {
        if (current_.data == "[DONE]")
            sawDone_ = true;
        else
            events.push_back(std::move(current_));
    }
    // Runs even when nothing was handed over, so a type or id without data can't leak into the
    // next event.
    current_ = SseEvent{};
    hasData_ = false;
}

}  // namespace pelto::llm
