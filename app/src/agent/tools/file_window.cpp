/*
 * Reads a text file chunk by chunk, decodes it as UTF-8 and hands the text to a LineCollector,
 * which counts every line but stores only the requested window. scanTextFile drives the loop and
 * refuses binary, badly encoded or oversized files by throwing. The decoder and the collector both
 * carry state from one chunk to the next, so chunks must arrive in file order, and finish() must
 * run before the totals are read. textWindowResult turns the finished scan into the JSON the model
 * sees.
 */
#include "agent/tools/file_window.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_tool_routines.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>

namespace pelto::tools {

namespace {

constexpr qint64 defaultLineLimit = 2000;
// Counted in UTF-16 units, as QString sizes are, not in bytes.
constexpr qsizetype longestLine = 2000;
// Bounds the window's text in UTF-16 units, line numbers and line breaks included.
constexpr qint64 largestContent = 100000;
constexpr qint64 chunkSize = 1024 * 1024;

// True when the bytes end in the middle of a UTF-8 sequence, which a streaming decoder keeps as
// pending state instead of reporting.
bool endsInsideSequence(const QByteArray &tail) {
    // Steps back over continuation bytes to the lead byte and compares the length it announces
    // with the bytes present. A tail ending in E2 82 finds E2 at back = 2, which announces 3
    // bytes, so the sequence is cut; with E2 82 AC it is complete.
    for (qsizetype back = 1; back <= 4 && back <= tail.size(); ++back) {
        const auto byte = static_cast<unsigned char>(tail[tail.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back;
    }
    return false;
}

// Splits decoded text into lines across chunk boundaries and keeps the window's lines.
class LineCollector {
public:
    // `start` counts from 1. Call feed for each chunk, then finish once, and only then the
    // getters.
    LineCollector(qint64 start, qint64 limit) : start_(start), limit_(limit) {}

    void feed(QStringView text) {
        const QChar *data = text.data();
        qsizetype i = 0;
        // The previous chunk ended in "\r", which has already closed its line. A "\n" at the start
        // of this one is the other half of the same break and would otherwise count as an extra
        // empty line: "a\r" then "\nb" is two lines, not three.
        if (pendingCr_) {
            pendingCr_ = false;
            if (!text.isEmpty() && data[0] == u'\n')
                i = 1;
        }
        while (i < text.size()) {
            qsizetype end = i;
            while (end < text.size() && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            append(text.sliced(i, end - i));
            // The text ran out before a line break, so the partial line waits in current_ for the
            // next chunk.
            if (end == text.size())
                return;
            endLine();
            if (data[end] == u'\r') {
                if (end + 1 == text.size())
                    pendingCr_ = true;
                else if (data[end + 1] == u'\n')
                    ++end;
            }
            i = end + 1;
        }
    }

    // Counts a last line that has no line break: "a\nb" has two lines, "a\n" has one and an empty
    // file has none.
    void finish() {
        if (currentLength_ > 0)
            endLine();
    }

    qint64 lineCount() const { return lineCount_; }
    QStringList takeLines() { return std::move(lines_); }
    bool linesCut() const { return linesCut_; }

private:
    // lineCount_ holds finished lines only, so the line being built is lineCount_ + 1.
    bool collecting() const { return !stopped_ && lineCount_ + 1 >= start_ && qint64(lines_.size()) < limit_; }

    void append(QStringView piece) {
        if (piece.isEmpty())
            return;
        if (collecting() && current_.size() < longestLine)
            current_.append(piece.first(std::min(piece.size(), longestLine - current_.size())));
        // Grows even when nothing is stored, so endLine can tell how much was cut and finish can
        // see an unfinished line outside the window.
        currentLength_ += piece.size();
    }

    void endLine() {
        const bool taken = collecting();
        ++lineCount_;
        if (taken) {
            QString text = std::move(current_);
            if (currentLength_ > longestLine) {
                // A line of 2300 units keeps 2000 and ends in "… [300 more characters]".
                text += QStringLiteral("… [%1 more characters]").arg(currentLength_ - longestLine);
                linesCut_ = true;
            }
            QString numbered = QStringLiteral("%1\t").arg(lineCount_, 6) + text;
            contentLength_ += numbered.size() + 1;
            // The line that would cross the bound is dropped, and stopped_ then shuts out later,
            // shorter ones so the window has no gaps. Lines of 2000 units take 2008 each with
            // number, tab and break, so 49 fit and the 50th stops it.
            if (contentLength_ > largestContent && !lines_.isEmpty())
                stopped_ = true;
            else
                lines_.append(std::move(numbered));
        }
        current_.clear();
        currentLength_ = 0;
    }

    qint64 start_;
    qint64 limit_;
    qint64 lineCount_ = 0;
    QString current_;
    qint64 currentLength_ = 0;
    bool pendingCr_ = false;
    bool stopped_ = false;
    bool linesCut_ = false;
    qint64 contentLength_ = 0;
    QStringList lines_;
};

}  // namespace

TextScan scanTextFile(const QString &path, const WindowRequest &window, bool withHash) {
    if (const auto refusal = notAFileMessage(path))
        throw FileToolError(*refusal);
    QFile file;
    openForReading(file, path);
    const qint64 size = file.size();
    if (size > largestWindowedFile)
        throw FileToolError(QStringLiteral("%1 is %2 bytes, more than the %3 a text file can be to read.")
                                .arg(path)
                                .arg(size)
                                .arg(largestWindowedFile));

    const qint64 start = std::max<qint64>(window.offset, 1);
    LineCollector lines(start, window.limit > 0 ? window.limit : defaultLineLimit);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    QByteArray tail;
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunkSize);
        if (got < 0)
            throw FileToolError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        const QByteArrayView bytes(chunk.constData(), got);
        // A zero byte is valid UTF-8, so the decoder alone would let such a file through.
        if (std::memchr(bytes.data(), 0, size_t(got)))
            throw FileToolError(QStringLiteral("%1 looks like a binary file.").arg(path));
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw FileToolError(QStringLiteral("%1 isn't UTF-8 text.").arg(path));
        if (withHash)
            hash.addData(bytes);
        lines.feed(text);
        tail = bytes.last(std::min<qint64>(got, 4)).toByteArray();
    }
    // A sequence split between two chunks is normal and completed by the next read, so this can
    // only be judged after the last one.
    if (endsInsideSequence(tail))
        throw FileToolError(QStringLiteral("%1 isn't UTF-8 text.").arg(path));
    lines.finish();

    TextScan scan;
    scan.totalLines = lines.lineCount();
    // In a file of 10 lines, an offset of 50 gives startLine 11 with no lines.
    scan.startLine = std::min(start, scan.totalLines + 1);
    scan.lines = lines.takeLines();
    scan.linesCut = lines.linesCut();
    if (withHash)
        scan.sha256 = hash.result();
    return scan;
}

Json textWindowResult(const QString &path, const WindowRequest &window) {
    // A start past the end keeps no lines, so clamping it after the one pass needs no second one.
    const TextScan scan = scanTextFile(path, window);
    // An empty window ends one line before it starts: startLine 11 gives endLine 10, which equals
    // the total, so `truncated` stays unset.
    const qint64 endLine = scan.startLine + scan.lines.size() - 1;
    Json result;
    result["path"] = path;
    result["content"] = scan.lines.join(u'\n');
    result["startLine"] = scan.startLine;
    result["endLine"] = endLine;
    result["totalLines"] = scan.totalLines;
    if (endLine < scan.totalLines)
        result["truncated"] = true;
    if (scan.linesCut)
        result["linesCut"] = true;
    // Tested first because an empty file also has no lines in its window and would otherwise get
    // the advice about a lower offset.
    if (scan.totalLines == 0)
        result["note"] = "The file exists but is empty.";
    else if (scan.lines.isEmpty())
        result["note"] = QStringLiteral("The file has only %1 lines; read from a lower `offset`.").arg(scan.totalLines);
    return result;
}

}  // namespace pelto::tools
