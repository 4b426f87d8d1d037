#include "shared/markdown/markdown_parser.h"

#include <md4c.h>

#include <QRegularExpression>

#include "shared/markdown/inline_stand_ins.h"
#include "shared/markdown/markdown_layout.h"
#include "shared/markdown/markdown_source.h"
#include "shared/markdown/markdown_tree_builder.h"

namespace pelto {

namespace {

unsigned md4cFlags(const MarkdownSyntaxes &syntaxes) {
    unsigned flags = 0;
    if (syntaxes.tables)
        flags |= MD_FLAG_TABLES;
    if (syntaxes.strikethrough)
        flags |= MD_FLAG_STRIKETHROUGH;
    if (syntaxes.taskLists)
        flags |= MD_FLAG_TASKLISTS;
    if (syntaxes.bareLinks)
        flags |= MD_FLAG_PERMISSIVEAUTOLINKS;
    return flags;
}

qsizetype trimmedEnd(const QString &text, qsizetype start, qsizetype end) {
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r'))
        --end;
    return end;
}

// Whether only container markers and indentation stand between the line's start and `at`, so that a
// block may start there.
bool startsBlockLine(const QString &text, qsizetype lineStart, qsizetype at) {
    return pastContainerMarkers(text, lineStart, at) == at;
}

// The blocks of the parser's block syntaxes, and the edits that make md4c read each as an HTML comment
// block: its opener becomes "<!--" and the closer at the end of its last line "-->", so that it
// interrupts a paragraph and ends where the block ends (or with its container when it is not closed).
void findBlocks(const QString &text, const MarkdownSyntaxes &syntaxes, unsigned flags, std::vector<SourceEdit> &edits,
                std::vector<BlockStandIn> &blocks) {
    const MarkdownSource plain(text);
    qsizetype coveredUpTo = 0;
    for (const MarkdownLeaf &leaf : markdownLeaves(plain, flags)) {
        if (leaf.kind != MarkdownLeaf::Kind::paragraph)
            continue;
        for (const auto &[pieceStart, pieceEnd] : leaf.pieces) {
            // md4c reports "\[" from its "[" on, as it reads the backslash as an escape.
            const qsizetype at = pieceStart > 0 && text[pieceStart - 1] == u'\\' ? pieceStart - 1 : pieceStart;
            if (at < coveredUpTo)
                continue;
            const qsizetype lineStart = lineStartOf(text, at);
            if (!startsBlockLine(text, lineStart, at))
                continue;
            const qsizetype lineEnd = lineEndOf(text, at);
            for (const BlockSyntax &syntax : syntaxes.blocks) {
                const std::optional<BlockOpening> opening = syntax.open(QStringView(text).sliced(at, lineEnd - at));
                if (!opening)
                    continue;
                const qsizetype restStart = at + opening->length;
                edits.push_back({at, restStart, QStringLiteral("<!--")});
                blocks.push_back({at, &syntax});
                // The first line whose text ends with the closer ends the block, the opener's own too.
                qsizetype start = restStart;
                coveredUpTo = text.size();
                for (;;) {
                    const qsizetype end = lineEndOf(text, start);
                    const qsizetype kept = trimmedEnd(text, start, end);
                    const QStringView line = QStringView(text).sliced(start, kept - start);
                    // An arrow of the block's own text would end the comment early.
                    for (qsizetype arrow = line.indexOf(u"-->"); arrow >= 0; arrow = line.indexOf(u"-->", arrow + 3))
                        edits.push_back({start + arrow + 2, start + arrow + 3, QStringLiteral(" ")});
                    if (line.endsWith(opening->closer)) {
                        edits.push_back({kept - opening->closer.size(), kept, QStringLiteral("-->")});
                        coveredUpTo = end;
                        break;
                    }
                    if (end >= text.size())
                        break;
                    start = end + 1;
                }
                break;
            }
        }
    }
}

// Cells of a table row: what lies between its unescaped pipes, a pipe at either end not counted.
int cellCount(QStringView row) {
    row = row.trimmed();
    if (row.startsWith(u'|'))
        row = row.sliced(1);
    if (row.endsWith(u'|') && !row.endsWith(u"\\|"))
        row.chop(1);
    int cells = 1;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (row[i] == u'\\')
            ++i;
        else if (row[i] == u'|')
            ++cells;
    }
    return cells;
}

// md4c wants three characters in each cell of a table's delimiter row and takes a row whose cells
// do not match the header's in number; the GitHub flavour takes one hyphen and refuses the mismatch.
// So short hyphen runs are lengthened, and a mismatched row gets a neutral character that keeps it
// from being a delimiter row at all.
void fixTableDelimiterRows(const QString &text, std::vector<SourceEdit> &edits) {
    static const QRegularExpression delimiterRow(
        QStringLiteral("^\\|?[ \\t]*:?-+:?[ \\t]*(\\|[ \\t]*:?-+:?[ \\t]*)*\\|?[ \\t]*$"));
    if (!text.contains(u'|'))
        return;
    qsizetype previousStart = -1;
    for (qsizetype start = 0; start <= text.size();) {
        const qsizetype end = lineEndOf(text, start);
        qsizetype content = start;
        while (content < end && (text[content] == u' ' || text[content] == u'\t' || text[content] == u'>'))
            ++content;
        const QStringView row = QStringView(text).sliced(content, end - content);
        if (previousStart >= 0 && row.contains(u'|') && delimiterRow.match(row).hasMatch()) {
            // The header may be the first line of a list item or a quote: its cells start after the
            // markers of those.
            const qsizetype headerEnd = start - 1;
            qsizetype headerContent = previousStart;
            for (qsizetype at = previousStart;
                 at <= headerEnd && !QStringView(u"|").contains(text[std::min(at, headerEnd)]); ++at)
                if (startsBlockLine(text, previousStart, at))
                    headerContent = at;
            const QStringView header = QStringView(text).sliced(headerContent, headerEnd - headerContent);
            if (header.contains(u'|')) {
                if (cellCount(header) != cellCount(row)) {
                    edits.push_back({content, content, QStringLiteral("&#8203;")});
                } else {
                    for (qsizetype i = content; i < end;) {
                        qsizetype run = i;
                        while (run < end && text[run] == u'-')
                            ++run;
                        if (run > i && run - i < 3)
                            edits.push_back({i, run, QStringLiteral("---")});
                        i = std::max(run, i + 1);
                    }
                }
            }
        }
        previousStart = trimmedEnd(text, start, end) > start ? start : -1;
        if (end >= text.size())
            break;
        start = end + 1;
    }
}

}  // namespace

MarkdownParser::MarkdownParser(MarkdownSyntaxes syntaxes) : syntaxes_(std::move(syntaxes)) {}

MarkdownNode MarkdownParser::parse(const QString &text) const {
    const unsigned flags = md4cFlags(syntaxes_);
    std::vector<SourceEdit> edits;
    std::vector<BlockStandIn> blocks;
    if (syntaxes_.tables)
        fixTableDelimiterRows(text, edits);
    if (!syntaxes_.blocks.empty())
        findBlocks(text, syntaxes_, flags, edits, blocks);

    InlineStandIns standIns(text, syntaxes_);
    {
        // Inline content is looked for in md4c's reading of the text with the blocks in place, so that
        // nothing inside one of them counts as a paragraph.
        const MarkdownSource withBlocks(text, edits);
        for (const MarkdownLeaf &leaf : markdownLeaves(withBlocks, flags)) {
            if (leaf.kind == MarkdownLeaf::Kind::code || leaf.kind == MarkdownLeaf::Kind::html)
                continue;
            standIns.scan(inlineContent(text, leaf));
        }
        std::vector<SourceEdit> inlineEdits = standIns.edits();
        edits.insert(edits.end(), inlineEdits.begin(), inlineEdits.end());
    }
    return buildMarkdownTree(MarkdownSource(text, std::move(edits)), flags, standIns.atoms(), blocks);
}

}  // namespace pelto
