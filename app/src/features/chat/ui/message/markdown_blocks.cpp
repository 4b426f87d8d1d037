#include "features/chat/ui/message/markdown_blocks.h"

#include "shared/core/text_trim.h"

namespace pelto {

namespace {

bool isJsSpace(QChar c) { return isTrimmedBlank(c.unicode()) && c.unicode() != 0x85; }

// Up to three spaces, as CommonMark allows in front of a fence or an opener.
qsizetype afterIndent(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    return i;
}

// The run of three or more backticks or tildes that opens or closes a fence; empty when the line has none.
QStringView fenceRun(QStringView line) {
    const qsizetype start = afterIndent(line);
    if (start >= line.size() || (line[start] != u'`' && line[start] != u'~'))
        return {};
    qsizetype end = start;
    while (end < line.size() && line[end] == line[start])
        ++end;
    return end - start >= 3 ? line.sliced(start, end - start) : QStringView();
}

// "$$" or "\[" at the start of the line; empty when neither opens it.
QStringView mathOpener(QStringView line) {
    const qsizetype start = afterIndent(line);
    const QStringView rest = line.sliced(start);
    if (rest.startsWith(u"$$") || rest.startsWith(u"\\["))
        return rest.first(2);
    return {};
}

// A bullet or a number of one to nine digits with "." or ")" at the very first character, then white
// space or the end of the line.
bool startsListItem(QStringView line) {
    qsizetype i = 0;
    if (!line.isEmpty() && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+')) {
        i = 1;
    } else {
        while (i < line.size() && i < 9 && line[i].isDigit() && line[i].unicode() < 128)
            ++i;
        if (i == 0 || i >= line.size() || (line[i] != u'.' && line[i] != u')'))
            return false;
        ++i;
    }
    return i == line.size() || isJsSpace(line[i]);
}

qsizetype lineStartBefore(const QString &text, qsizetype position) {
    return position <= 0 ? 0 : text.lastIndexOf(u'\n', position - 1) + 1;
}

// Whether a link reference definition begins at a line start at or after `from`. `pending` becomes the
// first line start from which a later extension of the text could still complete one.
bool findLinkDefinition(const QString &text, qsizetype from, qsizetype &pending) {
    pending = text.size();
    for (qsizetype start = from; start <= text.size();) {
        qsizetype lineEnd = text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = text.size();
        const qsizetype open = start + afterIndent(QStringView(text).sliced(start, lineEnd - start));
        if (open < text.size() && text[open] == u'[') {
            // The label may run over lines; its end is the first "]".
            const qsizetype close = text.indexOf(u']', open + 1);
            if (close > open + 1 && close + 1 < text.size() && text[close + 1] == u':')
                return true;
            if (close < 0 || close + 1 >= text.size() || (close == open + 1 && close + 1 >= text.size()))
                pending = std::min(pending, start);
        }
        if (lineEnd >= text.size())
            break;
        start = lineEnd + 1;
    }
    pending = std::min(pending, lineStartBefore(text, text.size()));
    return false;
}

struct Splitter {
    const QString &text;
    MarkdownSplit &split;
    qsizetype blockStart = 0;

    // Ends the current block before `end`; a cut decided by a complete line can be resumed from.
    void addBlock(qsizetype end, qsizetype next, bool settled) {
        const QStringView block = trimBlanks(QStringView(text).sliced(blockStart, end - blockStart));
        if (!block.isEmpty())
            split.blocks.append(block.toString());
        if (settled) {
            split.settledBlocks = split.blocks.size();
            split.resumeAt = next;
        }
    }

    void run(qsizetype from) {
        QStringView fence;
        QStringView mathCloser;
        bool lastBlank = false;
        blockStart = from;
        qsizetype start = from;
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            const bool complete = end >= 0;
            if (!complete)
                end = text.size();
            const QStringView line = QStringView(text).sliced(start, end - start);
            if (!mathCloser.isEmpty()) {
                if (trimBlanksEnd(line).endsWith(mathCloser))
                    mathCloser = {};
            } else if (!fence.isEmpty()) {
                const QStringView run = fenceRun(line);
                if (!run.isEmpty() && run[0] == fence[0] && run.size() >= fence.size() &&
                    trimBlanks(line.sliced(run.data() - line.data() + run.size())).isEmpty())
                    fence = {};
            } else if (trimBlanks(line).isEmpty()) {
                lastBlank = true;
            } else {
                if (lastBlank && start > blockStart && line[0] != u' ' && line[0] != u'\t' && !startsListItem(line)) {
                    // A cut made by a line still being written may go away when the line grows.
                    addBlock(start - 1, start, complete);
                    blockStart = start;
                }
                fence = fenceRun(line);
                const QStringView opener = mathOpener(line);
                if (!opener.isEmpty()) {
                    const QStringView closer = opener == u"$$" ? QStringView(u"$$") : QStringView(u"\\]");
                    const QStringView rest = line.sliced(opener.data() - line.data() + 2);
                    if (!trimBlanksEnd(rest).endsWith(closer))
                        mathCloser = closer;
                }
                lastBlank = false;
            }
            if (!complete)
                break;
            start = end + 1;
        }
        addBlock(text.size(), text.size(), false);
    }
};

}  // namespace

MarkdownSplit splitMarkdown(const QString &text, MarkdownSplit previous) {
    MarkdownSplit split;
    // The previous text is kept in a buffer of its own that grows with the reply, so that it never
    // shares (and so never makes the caller copy) the caller's text.
    const bool extends = !previous.text.isEmpty() && text.size() >= previous.text.size() &&
                         QStringView(text).first(previous.text.size()) == QStringView(previous.text);
    if (extends) {
        split.text = std::move(previous.text);
        split.text.append(QStringView(text).sliced(split.text.size()));
    } else {
        split.text = QString(text.constData(), text.size());
    }
    qsizetype pending = 0;
    const qsizetype scanFrom = extends ? previous.linkScanFrom : 0;
    if ((extends && previous.wholeText) || findLinkDefinition(text, scanFrom, pending)) {
        split.wholeText = true;
        split.droppedBlocks = std::move(previous.blocks);
        split.blocks = QStringList{text};
        split.linkScanFrom = text.size();
        return split;
    }
    split.linkScanFrom = pending;
    Splitter splitter{text, split};
    if (extends) {
        // The settled blocks move over as they are; the rest is split again.
        split.blocks = std::move(previous.blocks);
        split.droppedBlocks = split.blocks.sliced(previous.settledBlocks);
        split.blocks.resize(previous.settledBlocks);
        split.settledBlocks = previous.settledBlocks;
        split.reusedBlocks = previous.settledBlocks;
        split.resumeAt = previous.resumeAt;
        splitter.run(previous.resumeAt);
    } else {
        split.droppedBlocks = std::move(previous.blocks);
        splitter.run(0);
    }
    return split;
}

QStringList markdownBlocks(const QString &text) { return splitMarkdown(text).blocks; }

QString withoutPartialFence(const QString &text) {
    // The last line: at most three spaces, then one or two backticks or tildes, and nothing else.
    const qsizetype lineStart = lineStartBefore(text, text.size());
    const QStringView line = QStringView(text).sliced(lineStart);
    const qsizetype indent = afterIndent(line);
    const QStringView run = line.sliced(indent);
    if (run.isEmpty() || run.size() > 2 || (run[0] != u'`' && run[0] != u'~') || run.back() != run[0])
        return text;
    return text.first(lineStart > 0 ? lineStart - 1 : 0);
}

}  // namespace pelto
