/*
 * Turns an original UTF-16 text and a list of edits into the UTF-8 that md4c reads, with a table
 * giving every byte its place in the original. The constructor takes the edits by position,
 * copying what lies between them and putting each replacement in. Later lookups go through that
 * table to the stored original.
 */
#include "shared/markdown/markdown_source.h"

#include <algorithm>

namespace pelto {

namespace {

void appendUtf8(QByteArray &bytes, std::vector<qsizetype> &origins, QStringView text, qsizetype firstOrigin,
                qsizetype laterOrigin) {
    const QByteArray encoded = text.toUtf8();
    for (qsizetype i = 0; i < encoded.size(); ++i)
        origins.push_back(i == 0 ? firstOrigin : laterOrigin);
    bytes += encoded;
}

}  // namespace

MarkdownSource::MarkdownSource(const QString &original, std::vector<SourceEdit> edits) : original_(original) {
    // The position in the original only moves forward, so the edits must be in order. At equal
    // starts an insertion comes before a replacement.
    std::sort(edits.begin(), edits.end(), [](const SourceEdit &a, const SourceEdit &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    utf8_.reserve(original.size() + original.size() / 4);
    originalAt_.reserve(original.size() + original.size() / 4 + 1);
    qsizetype at = 0;
    auto copyUpTo = [&](qsizetype end) {
        if (end <= at)
            return;
        // Each byte points at the start of its character; a four-byte sequence is two UTF-16 units.
        const QByteArray encoded = QStringView(original).sliced(at, end - at).toUtf8();
        qsizetype unit = at;
        qsizetype characterStart = at;
        for (const char byte : encoded) {
            const auto value = static_cast<unsigned char>(byte);
            // Continuation bytes keep their character's position: both bytes of an "é" at 4 map to
            // 4, the next character to 5.
            if ((value & 0xc0) != 0x80) {
                characterStart = unit;
                unit += value >= 0xf0 ? 2 : 1;
            }
            originalAt_.push_back(characterStart);
        }
        utf8_ += encoded;
        at = end;
    };
    for (const SourceEdit &edit : edits) {
        copyUpTo(edit.start);
        appendUtf8(utf8_, originalAt_, edit.replacement, edit.start, edit.end);
        at = std::max(at, edit.end);
    }
    copyUpTo(original.size());
    // One entry past the last byte lets a range end where the text ends.
    originalAt_.push_back(original.size());
}

QString MarkdownSource::originalText(const char *pointer, qsizetype size) const {
    const qsizetype start = originalAt(pointer);
    const qsizetype end = originalAt(pointer + size);
    return end > start ? original_.sliced(start, end - start) : QString();
}

}  // namespace pelto
