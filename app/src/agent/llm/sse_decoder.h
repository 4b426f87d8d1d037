#pragma once
// Server-sent events as every provider streams them. The bytes may arrive split anywhere (inside a
// line, a line ending or a UTF-8 character); lines end at "\n", "\r\n" or "\r"; each line must be
// valid UTF-8; and no line or event may grow past a bound, so a broken or hostile stream cannot eat
// memory.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

#include "agent/llm/genkit/model_error.h"

namespace pelto::llm {

// A stream that is not valid UTF-8 or holds a line or event over the bound. It is a model error
// (of status DATA_LOSS: the bytes that arrived can't be an answer), so every provider that decodes
// its stream with this hands its callers the failure they expect, with a sentence for the user. A
// server sending a broken stream is not expected to mend it on a second try, so it is final.
class SseFormatError : public genkit::ModelError {
public:
    // `problem`: what is wrong with the stream, as the end of a sentence.
    explicit SseFormatError(const QString &problem);
};

// Whether the bytes are valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

// Splits a byte stream into lines. A line is handed over once it is complete; `finish` hands over a
// last line that has no ending. A byte-order mark at the very start is dropped.
class SseLineSplitter {
public:
    explicit SseLineSplitter(qsizetype maxLineBytes);

    // Calls `onLine(QByteArrayView)` for each complete line; the view is valid during the call only.
    template <typename OnLine>
    void feed(QByteArrayView chunk, OnLine &&onLine);
    template <typename OnLine>
    void finish(OnLine &&onLine);

private:
    void checkLine(QByteArrayView line) const;
    void keep(QByteArrayView part);

    qsizetype maxLineBytes_;
    QByteArray pending_;
    bool afterCarriageReturn_ = false;
    bool atStart_ = true;
};

struct SseEvent {
    QByteArray type;  // the `event` field; empty for the default "message"
    QByteArray data;  // the data lines joined with "\n"
    QByteArray id;
};

// Turns the lines into events: comments (lines starting with ":") and unknown fields are skipped, a
// blank line ends an event, an event without data is not one, and the end marker "[DONE]" that some
// providers send is dropped. An event still open when the stream ends is handed over by `finish`.
class SseDecoder {
public:
    static constexpr qsizetype kDefaultMaxEventBytes = 16 * 1024 * 1024;
    explicit SseDecoder(qsizetype maxEventBytes = kDefaultMaxEventBytes);

    // Appends the events completed by this chunk to `events`; throws SseFormatError.
    void feed(QByteArrayView chunk, std::vector<SseEvent> &events);
    void finish(std::vector<SseEvent> &events);

    bool sawDoneMarker() const { return sawDone_; }

private:
    void onLine(QByteArrayView line, std::vector<SseEvent> &events);
    void dispatch(std::vector<SseEvent> &events);

    qsizetype maxEventBytes_;
    SseLineSplitter lines_;
    SseEvent current_;
    bool hasData_ = false;
    bool sawDone_ = false;
};

template <typename OnLine>
void SseLineSplitter::feed(QByteArrayView chunk, OnLine &&onLine) {
    const char *p = chunk.data();
    const char *end = p + chunk.size();
    if (afterCarriageReturn_ && p != end) {
        afterCarriageReturn_ = false;
        if (*p == '\n')
            ++p;
    }
    // A byte-order mark may itself arrive split: its bytes are taken one at a time; a start that
    // turns out not to be one stays as the beginning of the first line.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    while (atStart_ && p != end) {
        if (*p != kByteOrderMark[pending_.size()]) {
            atStart_ = false;
            break;
        }
        pending_.append(*p++);
        if (pending_.size() == 3) {
            pending_.clear();
            atStart_ = false;
        }
    }
    const char *lineStart = p;
    while (p != end) {
        const char c = *p;
        if (c != '\n' && c != '\r') {
            ++p;
            continue;
        }
        QByteArrayView part(lineStart, p - lineStart);
        if (pending_.isEmpty()) {
            checkLine(part);
            onLine(part);
        } else {
            keep(part);
            checkLine(pending_);
            onLine(QByteArrayView(pending_));
            pending_.clear();
        }
        ++p;
        if (c == '\r') {
            if (p == end)
                afterCarriageReturn_ = true;
            else if (*p == '\n')
                ++p;
        }
        lineStart = p;
    }
    if (lineStart != end)
        keep(QByteArrayView(lineStart, end - lineStart));
}

template <typename OnLine>
void SseLineSplitter::finish(OnLine &&onLine) {
    atStart_ = false;
    if (!pending_.isEmpty()) {
        checkLine(pending_);
        onLine(QByteArrayView(pending_));
        pending_.clear();
    }
    afterCarriageReturn_ = false;
}

}  // namespace pelto::llm
