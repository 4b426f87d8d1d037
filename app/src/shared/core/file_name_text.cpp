/*
 * Converts file names between raw bytes and QString so that names which are not valid UTF-8
 * survive the round trip. fileNameText turns each byte outside a valid sequence into a lone low
 * surrogate, and fileNameBytes turns those back into the same bytes, so both must agree on the
 * escape range. splitBytes is separate and cuts raw bytes at a separator.
 */
#include "shared/core/file_name_text.h"

namespace pelto {

namespace {

// An invalid byte is added to this base: 0xE9 becomes 0xDCE9. Valid UTF-8 never decodes to a lone
// surrogate, so an escape cannot be mistaken for real text.
constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
int sequenceLength(const unsigned char *at, qsizetype left) {
    const unsigned char b = at[0];
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF)
        return left >= 2 && isContinuation(at[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte is left to the range test below, which also proves it a continuation
        // byte.
        if (left < 3 || !isContinuation(at[2]))
            return 0;
        // Overlong forms and encoded surrogates are not valid.
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return at[1] >= low && at[1] <= high ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !isContinuation(at[2]) || !isContinuation(at[3]))
            return 0;
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        // 0xF4 0x8F begins the last sequences up to U+10FFFF, the end of Unicode.
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return at[1] >= low && at[1] <= high ? 4 : 0;
    }
    return 0;
}

// Bytes below 0x80 are valid on their own and never escaped, so the range starts at 0xDC80.
bool isEscape(char16_t c) { return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF; }

}  // namespace

QString fileNameText(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const int length = sequenceLength(data + i, n - i);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + data[i])));
            // Only one byte is skipped, so a valid sequence right after it is still recognised.
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(reinterpret_cast<const char *>(data + i), length));
        i += length;
    }
    return text;
}

QByteArray fileNameBytes(QStringView text) {
    bool plain = true;
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toUtf8();
    QByteArray bytes;
    // Three bytes for each UTF-16 unit is the most needed; a pair takes four for its two units.
    bytes.reserve(text.size() * 3);
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Pairs must be skipped whole: U+1F480 is 0xD83D 0xDC80, and its second half alone would
        // pass for the escaped byte 0x80.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // a real pair: converted with its run
            continue;
        }
        if (!isEscape(c))
            continue;
        bytes.append(text.mid(runStart, i - runStart).toUtf8());
        bytes.append(char(c - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(text.mid(runStart).toUtf8());
    return bytes;
}

// The pieces are views into `bytes`, whose data must outlive them. Empty pieces are kept: "a,,b"
// gives "a", "" and "b", a trailing separator adds an empty last piece, and empty input gives one
// empty piece.
QList<QByteArrayView> splitBytes(QByteArrayView bytes, char separator) {
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf(separator, start);
        if (at < 0)
            break;
        pieces.append(bytes.sliced(start, at - start));
        start = at + 1;
    }
    pieces.append(bytes.sliced(start));
    return pieces;
}

}  // namespace pelto
