/*
 * Turns a Markdown reply into a tree of boxes and a flat list of text documents, the pieces, then
 * lays them out, paints them and answers hit tests and sideways scrolling. build() makes boxes,
 * pieces and code blocks, layout() gives them places for a width, and paint() and the queries read
 * those places. Boxes point to pieces and code blocks by index, so they are replaced together.
 * Pictures, formulas and highlights that come later, like the code toggles, go through arrived(),
 * which drops the build and tells the owner. Late work holds weak pointers, so a shared pointer
 * must own the block.
 */
#include "features/chat/ui/message/reply_block.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <numeric>

#include "features/chat/ui/message/math_markdown.h"
#include "features/chat/ui/message/reply_markdown_parser.h"
#include "features/chat/ui/message/reply_text_builder.h"
#include "shared/rendering/code_highlighter.h"
#include "shared/rendering/math_renderer.h"
#include "shared/widgets/markdown_image_builder.h"
#include "shared/widgets/text_range_boxes.h"

namespace pelto {

// A node of the layout tree; its kind decides which fields count. Text, formulas and code name a
// piece, code also a code block, lists, items and quotes hold children, and tables hold rows. The
// numbers are indices into pieces_ and codes_, with -1 for none, and hold until the next build.
// The places are filled in by layoutBox().
struct ReplyBlock::Box {
    enum class Kind { text, list, item, quote, table, rule, code, math };

    Kind kind = Kind::text;
    int piece = -1;
    int codeBlock = -1;
    qreal spaceAbove = 0;
    QString marker;
    std::vector<Box> children;           // a list's items; an item's or a quote's blocks
    std::vector<std::vector<int>> rows;  // a table's cells, as pieces
    int headRows = 0;
    QRectF rect;
    QPointF markerAt;               // where the marker's baseline ends
    std::vector<qreal> rowBottoms;  // a table's rules
};

namespace {

// Pictures in a reply are fitted into this box; larger ones open full size in the viewer.
constexpr qreal kLargestPictureWidth = 720;
constexpr qreal kLargestPictureHeight = 420;
constexpr qreal kItemGap = 4;
constexpr qreal kMathSpace = 4;
constexpr qreal kRuleHeight = 17;
constexpr qreal kFormulaBar = 3;
constexpr int kFadeFrameMs = 16;

// The width of a text's longest word: the narrowest it lays out without breaking one.
qreal longestWordWidth(QTextDocument &document) {
    // With word wrap and no width to fill, each word lands on a line of its own, so the ideal
    // width is that of the widest. The wrap option is put back, but the text width stays at 0: the
    // caller must set its own afterwards.
    const QTextOption kept = document.defaultTextOption();
    QTextOption words = kept;
    words.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(words);
    document.setTextWidth(0);
    const qreal width = document.idealWidth();
    document.setDefaultTextOption(kept);
    return width;
}

// A formula's bar runs along the space under it.
QRectF formulaTrack(const QRectF &strip) {
    return QRectF(strip.left(), strip.bottom() - kFormulaBar - 0.5, strip.width(), kFormulaBar);
}

// Tells the nodes that get a box of their own from those gathered into a run of text. A new kind
// of block needs its name here as well as a branch in buildBoxes().
bool isBlockNode(const MarkdownNode &node) {
    if (node.kind == MarkdownNode::Kind::html)
        return node.name == u"html";
    if (node.kind != MarkdownNode::Kind::element)
        return false;
    static const QSet<QString> blocks{QStringLiteral("p"),          QStringLiteral("h1"),        QStringLiteral("h2"),
                                      QStringLiteral("h3"),         QStringLiteral("h4"),        QStringLiteral("h5"),
                                      QStringLiteral("h6"),         QStringLiteral("ul"),        QStringLiteral("ol"),
                                      QStringLiteral("blockquote"), QStringLiteral("table"),     QStringLiteral("hr"),
                                      QStringLiteral("pre"),        QStringLiteral("math-block")};
    return blocks.contains(node.name);
}

// The bullets repeat every three levels: depth 0 and depth 3 both give the filled dot.
QString bulletFor(int depth) {
    static const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};
    return bullets[depth % 3];
}

// The distance from the document's top to the baseline of its first line. It depends on how the
// text wraps, so the text width must be set before. A document without lines falls back on its
// font's ascent.
qreal firstBaseline(const QTextDocument &document) {
    document.size();  // lays the document out
    const QTextBlock block = document.firstBlock();
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0)
        return document.documentLayout()->blockBoundingRect(block).top() + layout->lineAt(0).ascent();
    return QFontMetricsF(document.defaultFont()).ascent();
}

// The drawn formula is not handed on: done makes the block build again, and mathImage() then looks
// in the renderer's cache. The arguments are taken by value because they must outlive the wait,
// and the weak pointer lets the block go away meanwhile.
QCoro::Task<> drawFormulaLater(std::weak_ptr<ReplyBlock> block, QString tex, bool display, MathStyle style,
                               std::function<void(ReplyBlock &)> done) {
    auto awaited = MathRenderer::shared().render(std::move(tex), display, style);
    co_await awaited;
    if (auto alive = block.lock())
        done(*alive);
}

QCoro::Task<> highlightLater(std::weak_ptr<ReplyBlock> block, QString code, QString language,
                             std::function<void(ReplyBlock &)> done) {
    auto awaited = CodeHighlighter::shared().highlightedNodes(std::move(code), std::move(language));
    co_await awaited;
    if (auto alive = block.lock())
        done(*alive);
}

// Unlike the two above, this hands its result to done, since the block keeps its decoded pictures
// itself. A block that died during the wait drops the picture.
QCoro::Task<> decodeLater(std::weak_ptr<ReplyBlock> block, ViewerImage image, QNetworkAccessManager *network,
                          std::function<void(ReplyBlock &, QImage)> done) {
    // Bound to a local: g++ 12 may never resume a task awaited as a temporary.
    QCoro::Task<QImage> decoding = decodeViewerImage(std::move(image), 0, network);
    QImage decoded = co_await decoding;
    if (auto alive = block.lock())
        done(*alive, std::move(decoded));
}

// Scales down but never up, and makes the pixels match the screen. A picture of 1440 by 420 at a
// ratio of 2 gets the scale 0.5 from its width, so it is made 1440 by 420 device pixels and shows
// as 720 by 210. The lower limit of 1 keeps a very thin picture from vanishing, and a null one
// returns before its zero size is divided by.
QImage fitted(const QImage &image, qreal devicePixelRatio) {
    if (image.isNull())
        return image;
    const qreal scale = std::min({1.0, kLargestPictureWidth / image.width(), kLargestPictureHeight / image.height()});
    QImage result = image.scaled(QSize(qMax(1, qRound(image.width() * scale * devicePixelRatio)),
                                       qMax(1, qRound(image.height() * scale * devicePixelRatio))),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

}  // namespace

ReplyBlock::ReplyBlock(QString text, ReplyBlockSetting setting)
    : text_(std::move(text)), setting_(std::move(setting)) {}

ReplyBlock::~ReplyBlock() = default;

void ReplyBlock::ensureBuilt() {
    if (!built_)
        build();
}

// Replaces boxes, pieces and code blocks in one go. The boxes come first with empty places for
// code, then the new code blocks take over the old state, and only then are the code documents
// made, since that state decides what they hold. Scroll offsets and fades of formulas and tables
// are left alone: they are keyed by piece index and carry over while the pieces before them keep
// their numbers.
void ReplyBlock::build() {
    const QScopedValueRollback<bool> building(building_, true);
    std::vector<CodeBlockView> older = std::move(codes_);
    codes_.clear();
    boxes_.clear();
    pieces_.clear();
    ReplyTextAssets assets;
    assets.devicePixelRatio = setting_.devicePixelRatio;
    assets.math = [this](const MarkdownNode &math, const QFont &font, const QColor &color) {
        return mathImage(math, font, color);
    };
    assets.image = [this](const QString &address) { return picture(address); };
    // The same condition holds a web picture back in picture(); the two must agree, or a picture
    // could wait for a click without offering one.
    assets.waitsForClick = [this](const QString &address) {
        const auto image = markdownImage(address, {}, {}, setting_.baseFolder);
        return image && image->source == ViewerImage::Source::web && !webImagesAllowed_.contains(address);
    };
    const ReplyTextBuilder builder(*setting_.sheet, assets);
    const MarkdownNode root = replyMarkdownParser().parse(text_);
    // Code blocks keep what the user chose (expanded, wrapped) when the block is built again.
    buildBoxes(builder, root.children, boxes_, 0);
    // Code blocks are matched by their order in the reply: the second takes the state of the
    // former second. Any beyond the former count start fresh.
    for (size_t i = 0; i < codes_.size() && i < older.size(); ++i)
        codes_[i].takeStateFrom(older[i]);
    // Taking over the state may have changed what a code block shows.
    for (Piece &piece : pieces_) {
        if (piece.codeBlock < 0)
            continue;
        const CodeBlockView &code = codes_[piece.codeBlock];
        // The outer optional says whether an answer is there, the inner one whether it holds
        // highlight nodes. Code without a language gets an answer with nothing inside, so no
        // highlighting is requested for it.
        const auto cached = code.language().isEmpty()
                                ? std::optional<std::optional<HighlightNodes>>(std::optional<HighlightNodes>())
                                : CodeHighlighter::shared().cached(code.shownCode(), code.language());
        if (!cached) {
            highlightLater(weak_from_this(), code.shownCode(), code.language(),
                           [](ReplyBlock &block) { block.arrived(Change::repaint); });
        }
        // Without nodes the code is built plain; when the highlight arrives the block is built
        // again and looks in the cache once more.
        const HighlightNodes *nodes = cached && *cached ? &**cached : nullptr;
        piece.document = builder.code(code.shownCode(), nodes, setting_.dark, code.wrapped());
    }
    watchCopyMarks();
    // A document's layout shapes its text anew for every paint unless told to keep the shapes; a
    // block is painted at every frame while the list follows a streaming reply, and the shapes go
    // with the pieces when the block is unloaded.
    for (Piece &piece : pieces_)
        if (piece.document)
            for (QTextBlock block = piece.document->begin(); block.isValid(); block = block.next())
                block.layout()->setCacheEnabled(true);
    built_ = true;
    // The new pieces have no places yet. An impossible width makes the next layout() run even when
    // the column is as wide as before.
    width_ = -1;
}

// Gives back an index rather than a pointer, because pieces_ may move its elements as it grows. A
// code block passes a null document, which build() fills in before anything measures or paints it.
int ReplyBlock::addText(std::unique_ptr<QTextDocument> document, int codeBlock) {
    pieces_.push_back(Piece{std::move(document), {}, codeBlock});
    return int(pieces_.size()) - 1;
}

// Appends a box for each block and one for each run of inline nodes between blocks. Pieces are
// added as the nodes are met, so their indices follow reading order. The depth counts nested lists
// alone, to choose the bullet: a quote passes it on unchanged.
void ReplyBlock::buildBoxes(const ReplyTextBuilder &builder, const std::vector<MarkdownNode> &nodes,
                            std::vector<Box> &into, int depth) {
    const ReplyMarkdownStyleSheet &sheet = *setting_.sheet;
    std::vector<MarkdownNode> inlines;
    auto flushInlines = [&] {
        if (inlines.empty())
            return;
        Box box;
        box.piece = addText(builder.text(inlines, sheet.paragraph));
        into.push_back(std::move(box));
        inlines.clear();
    };
    for (const MarkdownNode &node : nodes) {
        // Blank text is dropped only while no run is open, as between two blocks; within a run it
        // stays, since it may part two words.
        if (!isBlockNode(node)) {
            // A tight list item holds its text directly.
            if (!(node.kind == MarkdownNode::Kind::text && node.text.trimmed().isEmpty() && inlines.empty()))
                inlines.push_back(node);
            continue;
        }
        // The run gathered so far stands before this block in the reply, so its box must go in
        // first.
        flushInlines();
        Box box;
        const QString &name = node.name;
        if (node.kind == MarkdownNode::Kind::html) {
            // The source goes in as a single text leaf in paragraph style; its tags are not turned
            // into boxes.
            MarkdownNode text = MarkdownNode::textLeaf(node.text.trimmed());
            box.piece = addText(builder.text({text}, sheet.paragraph));
        } else if (name == u"p") {
            box.piece = addText(builder.text(node.children, sheet.paragraph));
        } else if (name.size() == 2 && name[0] == u'h' && name[1].isDigit()) {
            // There are four heading styles, so h5 and h6 share the fourth: 6 is clamped to 4 and
            // gives index 3. The digit test above keeps "hr" out of this branch.
            const ReplyTextStyle &style = sheet.headings[std::clamp(name[1].digitValue(), 1, 4) - 1];
            box.piece = addText(builder.text(node.children, style));
            box.spaceAbove = style.spaceAbove;
        } else if (name == u"ul" || name == u"ol") {
            box.kind = Box::Kind::list;
            // A start of 5 numbers the items 5, 6 and so on. A value that is no number reads as 0.
            // Children other than items are skipped below without using up a number.
            int number = node.hasAttribute(u"start") ? node.attribute(u"start").toInt() : 1;
            for (const MarkdownNode &child : node.children) {
                if (!child.isElement(u"li"))
                    continue;
                Box item;
                item.kind = Box::Kind::item;
                item.marker = name == u"ol" ? QString::number(number++) + u'.' : bulletFor(depth);
                buildBoxes(builder, child.children, item.children, depth + 1);
                box.children.push_back(std::move(item));
            }
        } else if (name == u"blockquote") {
            box.kind = Box::Kind::quote;
            buildBoxes(builder, node.children, box.children, depth);
        } else if (name == u"table") {
            box.kind = Box::Kind::table;
            for (const MarkdownNode &section : node.children) {
                for (const MarkdownNode &row : section.children) {
                    if (!row.isElement(u"tr"))
                        continue;
                    std::vector<int> cells;
                    for (const MarkdownNode &cell : row.children) {
                        const QString align = cell.attribute(u"align");
                        const Qt::Alignment alignment = align == u"center"  ? Qt::AlignHCenter
                                                        : align == u"right" ? Qt::AlignRight
                                                                            : Qt::AlignLeft;
                        // Head cells stay at the left whatever their align attribute says; it
                        // takes effect in body cells alone.
                        const bool head = cell.isElement(u"th");
                        cells.push_back(addText(
                            builder.text(cell.children, sheet.paragraph, head, head ? Qt::AlignLeft : alignment)));
                    }
                    if (section.isElement(u"thead"))
                        ++box.headRows;
                    box.rows.push_back(std::move(cells));
                }
            }
        } else if (name == u"hr") {
            box.kind = Box::Kind::rule;
        } else if (name == u"pre") {
            box.kind = Box::Kind::code;
            QString language;
            if (!node.children.empty()) {
                // The language is read from the first child's class: "language-cpp" loses its nine
                // leading characters and leaves "cpp". Any other class leaves the language empty.
                const QString kind = node.children.front().attribute(u"class");
                if (kind.startsWith(u"language-"))
                    language = kind.mid(9);
            }
            QString code = node.plainText();
            // Takes off one newline at most, so blank lines that belong to the code's end are
            // kept: "a\n\n" becomes "a\n".
            if (code.endsWith(u'\n'))
                code.chop(1);
            codes_.emplace_back(std::move(code), std::move(language));
            box.codeBlock = int(codes_.size()) - 1;
            // The body is made once the code blocks have taken over their state; see build().
            box.piece = addText(nullptr, box.codeBlock);
        } else if (name == u"math-block") {
            box.kind = Box::Kind::math;
            box.piece = addText(builder.mathBlock(node));
        }
        into.push_back(std::move(box));
    }
    flushInlines();
}

// Gives the block's height at this width and works it out only when the width differs from the
// last one laid out. Whatever changes boxes, pieces or code blocks must therefore set width_ to
// -1, or the old height and places come back.
qreal ReplyBlock::layout(qreal width) {
    ensureBuilt();
    lastWidth_ = width;
    if (width == width_)
        return height_;
    width_ = width;
    // The strips are places and are made anew below. The scrollers in formulaScrolls_ stay, so a
    // new width does not throw away how far the reader has scrolled.
    formulaStrips_.clear();
    height_ = layoutBoxes(boxes_, 0, 0, width, setting_.sheet->blockSpacing);
    // A code block, formula or table that now runs past the column shows its end fade coming in.
    updateFormulaFades();
    tickFades();
    return height_;
}

// Stacks the boxes downwards and returns the bottom of the last, or y when there are none. The gap
// and a box's own spaceAbove apply between boxes only: with a gap of 8 and a spaceAbove of 12 a
// heading starts 20 below its neighbour, but at the very top it starts at y.
qreal ReplyBlock::layoutBoxes(std::vector<Box> &boxes, qreal x, qreal y, qreal width, qreal gap) {
    qreal bottom = y;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i > 0)
            bottom += gap + boxes[i].spaceAbove;
        bottom = layoutBox(boxes[i], x, bottom, width);
    }
    return bottom;
}

// Places one box with its top at y, gives its pieces their origins and returns its bottom. The
// lower limit of 24 keeps the width positive when nested lists and quotes have used up the column
// with their indents.
qreal ReplyBlock::layoutBox(Box &box, qreal x, qreal y, qreal width) {
    const ReplyMarkdownStyleSheet &sheet = *setting_.sheet;
    width = std::max<qreal>(width, 24);
    qreal bottom = y;
    switch (box.kind) {
    case Box::Kind::text: {
        QTextDocument &document = *pieces_[box.piece].document;
        document.setTextWidth(width);
        pieces_[box.piece].origin = QPointF(x, y);
        bottom = y + document.size().height();
        break;
    }
    case Box::Kind::math: {
        // A narrow formula is centred in the column; a wider one keeps its width and scrolls
        // sideways inside its strip instead of being cut off at the column's edge.
        QTextDocument &document = *pieces_[box.piece].document;
        // Measured first without a width, then set to the larger of column and formula. In a
        // column of 400, a formula of 300 gets 400 and has room to be centred; one of 600 keeps
        // 600 and leaves 200 to scroll to.
        document.setTextWidth(-1);
        const qreal content = std::max(width, document.idealWidth());
        document.setTextWidth(content);
        // try_emplace leaves a scroller that is already there untouched, with its offset; a new
        // one is made only for a piece seen for the first time.
        PaintedScroller &scroll = formulaScrolls_.try_emplace(box.piece, Qt::Horizontal).first->second;
        scroll.setExtents(width, content);
        bottom = y + document.size().height() + 2 * kMathSpace;
        formulaStrips_[box.piece] = QRectF(x, y, width, bottom - y);
        Piece &piece = pieces_[box.piece];
        // stripX keeps the place without scrolling, so scrolled() can work out the origin from it
        // again without a layout.
        piece.strip = box.piece;
        piece.stripX = x;
        piece.origin = QPointF(x - scroll.offset(), y + kMathSpace);
        break;
    }
    case Box::Kind::list:
        bottom = layoutBoxes(box.children, x, y, width, kItemGap);
        break;
    case Box::Kind::item: {
        bottom = layoutBoxes(box.children, x + sheet.listIndent, y, width - sheet.listIndent, sheet.blockSpacing / 2);
        // This baseline serves an item that is empty or does not begin with text. Otherwise the
        // marker takes the real first line, which may sit lower than the plain font's; the
        // children must have been laid out by then, as their origin is read.
        qreal baseline = y + QFontMetricsF(sheet.paragraph.font).ascent();
        if (!box.children.empty() && box.children.front().piece >= 0 && box.children.front().kind == Box::Kind::text) {
            const Piece &first = pieces_[box.children.front().piece];
            baseline = first.origin.y() + firstBaseline(*first.document);
        }
        // Where the marker ends, not where it begins: paintBoxes() draws it leftwards from here,
        // so "9." and "10." line up at their dots.
        box.markerAt = QPointF(x + sheet.listIndent - 8, baseline);
        // An item without content still takes up the height of one line, so its marker does not
        // run into the next.
        bottom = std::max(bottom, y + QFontMetricsF(sheet.paragraph.font).height());
        break;
    }
    case Box::Kind::quote: {
        // The space above and below lies inside the box, so the quote's rule, painted over the
        // box's whole height, covers it too.
        const qreal top = y + sheet.quoteSpace;
        bottom =
            layoutBoxes(box.children, x + sheet.quoteIndent, top, width - sheet.quoteIndent, sheet.blockSpacing / 2) +
            sheet.quoteSpace;
        break;
    }
    case Box::Kind::table: {
        // Rows may differ in length; the longest sets the number of columns, and shorter ones
        // leave their last columns empty.
        size_t columns = 0;
        for (const auto &row : box.rows)
            columns = std::max(columns, row.size());
        // Each column as wide as its widest cell; when they do not fit, each gives up room in
        // proportion to what it has beyond its longest word, so no word is broken inside.
        std::vector<qreal> natural(columns, 0), least(columns, 0);
        for (const auto &row : box.rows) {
            for (size_t c = 0; c < row.size(); ++c) {
                QTextDocument &document = *pieces_[row[c]].document;
                least[c] = std::max(least[c], longestWordWidth(document) + sheet.cellLeft + sheet.cellRight);
                // longestWordWidth() left the text width at 0; without this the ideal width would
                // be that of the wrapped text.
                document.setTextWidth(-1);
                natural[c] = std::max(natural[c], document.idealWidth() + sheet.cellLeft + sheet.cellRight);
            }
        }
        const qreal total = std::accumulate(natural.begin(), natural.end(), qreal(0));
        const qreal narrowest = std::accumulate(least.begin(), least.end(), qreal(0));
        std::vector<qreal> widths = natural;
        // Say the column is 300 wide and two table columns want 100 and 300 but need at least 60
        // and 140. Of the 200 they could give up, 100 remain to share out, so they get 60 + 40 / 2
        // = 80 and 140 + 160 / 2 = 220, which fills the 300. When even the least widths do not
        // fit, each column takes its least.
        if (total > width)
            for (size_t c = 0; c < columns; ++c)
                widths[c] = narrowest >= width ? least[c]
                                               : least[c] + (natural[c] - least[c]) * (width - narrowest) /
                                                                std::max<qreal>(total - narrowest, 1);
        // Columns that cannot narrow further leave the table wider than the column: it then scrolls
        // sideways in a strip of its own, keyed by its first cell.
        const int first = !box.rows.empty() && !box.rows.front().empty() ? box.rows.front().front() : -1;
        const qreal content = std::accumulate(widths.begin(), widths.end(), qreal(0));
        PaintedScroller *scroll = nullptr;
        // A table whose first row has no cells has no key for a scroller; its cells then belong to
        // no strip.
        if (first >= 0) {
            scroll = &formulaScrolls_.try_emplace(first, Qt::Horizontal).first->second;
            scroll->setExtents(width, std::max(width, content));
        }
        box.rowBottoms.clear();
        qreal rowTop = y;
        for (const auto &row : box.rows) {
            // The cells of a row share their first baseline: a line with Chinese in it is taller
            // above its baseline than one of digits, so tops alone would set the digits high.
            std::vector<qreal> baselines(row.size());
            qreal rowBaseline = 0;
            // Two passes over the row: the first sets the final widths, on which wrapping and so
            // the baselines depend, and the second places the cells once the lowest baseline is
            // known.
            for (size_t c = 0; c < row.size(); ++c) {
                QTextDocument &document = *pieces_[row[c]].document;
                document.setTextWidth(std::max<qreal>(1, widths[c] - sheet.cellLeft - sheet.cellRight));
                baselines[c] = firstBaseline(document);
                rowBaseline = std::max(rowBaseline, baselines[c]);
            }
            qreal cellX = x;
            qreal rowHeight = 0;
            for (size_t c = 0; c < row.size(); ++c) {
                QTextDocument &document = *pieces_[row[c]].document;
                Piece &cell = pieces_[row[c]];
                // With baselines at 12 and 15 the first cell moves down by 3, and those 3 count
                // towards the row's height, or its last line could cross the rule.
                const qreal drop = rowBaseline - baselines[c];
                cell.strip = scroll ? first : -1;
                cell.stripX = cellX + sheet.cellLeft;
                cell.origin = QPointF(cell.stripX - (scroll ? scroll->offset() : 0), rowTop + sheet.cellTop + drop);
                rowHeight = std::max(rowHeight, drop + document.size().height());
                cellX += widths[c];
            }
            rowTop += sheet.cellTop + rowHeight + sheet.cellBottom;
            box.rowBottoms.push_back(rowTop);
            // Leaves one pixel for the rule that paintBoxes() draws at this row's bottom.
            rowTop += 1;
        }
        bottom = rowTop;
        // Recorded even when the table fits, so its cells are always clipped to the strip;
        // stripOf() passes over one that has nothing to scroll.
        if (scroll)
            formulaStrips_[first] = QRectF(x, y, width, bottom - y);
        break;
    }
    case Box::Kind::rule:
        bottom = y + kRuleHeight;
        break;
    case Box::Kind::code: {
        CodeBlockView &code = codes_[box.codeBlock];
        Piece &piece = pieces_[box.piece];
        // Unwrapped code is laid out at its natural width. This must come before code.layout(),
        // which is given the document to place, and the body's origin is read only after that
        // call.
        piece.document->setTextWidth(code.wrapped() ? width - 2 * CodeBlockView::bodyPadding : -1);
        bottom = y + code.layout(QRectF(x, y, width, 0), *piece.document);
        piece.origin = code.bodyOrigin();
        break;
    }
    }
    box.rect = QRectF(x, y, width, bottom - y);
    return bottom;
}

// Paints from back to front: marks and rules, the ground of the code blocks, the text, what code
// blocks draw over it, and last the fades and bars of formulas and tables. The fades must come
// after the text, since they work by covering it.
void ReplyBlock::paint(QPainter &painter, const QRectF &clip, const std::vector<std::pair<int, int>> &selected,
                       int hoveredCodeBlock, CodeBlockView::Action hoveredAction) {
    ensureBuilt();
    // A change may have dropped the places without a new layout() from the owner; the last width
    // given is used then.
    if (width_ < 0)
        layout(lastWidth_);
    paintBoxes(painter, boxes_);
    for (size_t i = 0; i < codes_.size(); ++i)
        codes_[i].paintUnder(painter, *setting_.sheet,
                             int(i) == hoveredCodeBlock ? hoveredAction : CodeBlockView::Action::none);
    const ReplyMarkdownStyleSheet &sheet = *setting_.sheet;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece &piece = pieces_[i];
        QRectF rect = pieceRect(int(i));
        if (!rect.intersects(clip))
            continue;
        painter.save();
        // Code is clipped by its own view, formulas and table cells by their strip. Other pieces
        // have strip -1, which is no key in formulaStrips_, so they are not clipped here.
        if (piece.codeBlock >= 0)
            painter.setClipRect(codes_[piece.codeBlock].textClip(), Qt::IntersectClip);
        else if (const auto strip = formulaStrips_.find(piece.strip); strip != formulaStrips_.end())
            painter.setClipRect(strip->second, Qt::IntersectClip);
        painter.translate(piece.origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, sheet.paragraph.color);
        // The painter has been moved to the piece's origin, so the clip has to move the other way
        // into the document's coordinates.
        context.clip = clip.translated(-piece.origin);
        // The ranges run parallel to the pieces. A negative start or an empty range means no
        // selection, and pieces beyond the vector's end have none either.
        if (i < selected.size() && selected[i].first >= 0 && selected[i].second > selected[i].first) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(piece.document.get());
            selection.cursor.setPosition(selected[i].first);
            selection.cursor.setPosition(selected[i].second, QTextCursor::KeepAnchor);
            selection.format.setBackground(sheet.selection);
            context.selections.append(selection);
        }
        piece.document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    for (const CodeBlockView &code : codes_)
        code.paintOver(painter, sheet);
    for (const auto &[piece, strip] : formulaStrips_) {
        if (const auto fades = formulaFades_.find(piece); fades != formulaFades_.end())
            fades->second.paint(painter, strip, sheet.surface);
        formulaScrolls_.at(piece).paintThumb(painter, formulaTrack(strip));
    }
}

// Draws just what surrounds the text: markers, quote rules, table rules and horizontal lines.
// Text, formulas and code fall to the default case, because paint() draws their pieces itself.
void ReplyBlock::paintBoxes(QPainter &painter, const std::vector<Box> &boxes) {
    const ReplyMarkdownStyleSheet &sheet = *setting_.sheet;
    for (const Box &box : boxes) {
        switch (box.kind) {
        case Box::Kind::item: {
            painter.setFont(sheet.paragraph.font);
            painter.setPen(sheet.paragraph.color);
            const QFontMetricsF metrics(sheet.paragraph.font);
            const qreal w = metrics.horizontalAdvance(box.marker);
            painter.drawText(QPointF(box.markerAt.x() - w, box.markerAt.y()), box.marker);
            paintBoxes(painter, box.children);
            break;
        }
        case Box::Kind::list:
            paintBoxes(painter, box.children);
            break;
        case Box::Kind::quote:
            painter.fillRect(QRectF(box.rect.left(), box.rect.top(), sheet.quoteRuleWidth, box.rect.height()),
                             sheet.rule);
            paintBoxes(painter, box.children);
            break;
        case Box::Kind::table:
            // The rules span the box and not the columns, so they stay in place while a wide table
            // scrolls beneath its strip.
            for (qreal rowBottom : box.rowBottoms)
                painter.fillRect(QRectF(box.rect.left(), rowBottom, box.rect.width(), 1), sheet.rule);
            break;
        case Box::Kind::rule:
            painter.fillRect(QRectF(box.rect.left(), box.rect.top() + kRuleHeight / 2, box.rect.width(), 1),
                             sheet.rule);
            break;
        default:
            break;
        }
    }
}

// Frees the documents but keeps codes_, the scrollers, the fades and the pictures. The next build
// therefore finds what was expanded, wrapped or scrolled before. A drag ends here, as its strip is
// gone.
void ReplyBlock::unload() {
    boxes_.clear();
    pieces_.clear();
    formulaStrips_.clear();
    dragged_.reset();
    built_ = false;
    width_ = -1;
}

int ReplyBlock::pieceCount() {
    ensureBuilt();
    return int(pieces_.size());
}

// The part of a piece that can be seen: what is scrolled out of a code block or strip is cut off,
// so a point outside does not hit hidden text. This makes sure of a build but not of a layout, so
// the result means something only after layout().
QRectF ReplyBlock::pieceRect(int piece) {
    ensureBuilt();
    const Piece &p = pieces_[piece];
    QRectF rect(p.origin, p.document->size());
    if (p.codeBlock >= 0)
        rect = rect.intersected(codes_[p.codeBlock].viewport());
    else if (const auto strip = formulaStrips_.find(p.strip); strip != formulaStrips_.end())
        rect = rect.intersected(strip->second);
    return rect;
}

// Qt counts the closing paragraph separator as a character; without it an empty document has
// length 0.
int ReplyBlock::pieceLength(int piece) {
    ensureBuilt();
    return pieces_[piece].document->characterCount() - 1;
}

QString ReplyBlock::pieceText(int piece, int start, int end) {
    ensureBuilt();
    return replyDocumentText(*pieces_[piece].document, start, end);
}

// The controls of the code blocks are asked before the text, so a control wins where the two
// overlap. Origins already include the scroll offset, so subtracting one gives the place within
// the document. A point on nothing returns the hit as it was first made.
ReplyBlockHit ReplyBlock::hitAt(QPointF point) {
    ensureBuilt();
    ReplyBlockHit hit;
    for (size_t i = 0; i < codes_.size(); ++i) {
        const CodeBlockView::Action action = codes_[i].actionAt(point);
        if (action != CodeBlockView::Action::none) {
            hit.codeBlock = int(i);
            hit.action = action;
            return hit;
        }
    }
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (!pieceRect(int(i)).contains(point))
            continue;
        const Piece &piece = pieces_[i];
        QAbstractTextDocumentLayout *layout = piece.document->documentLayout();
        hit.piece = int(i);
        hit.position = layout->hitTest(point - piece.origin, Qt::FuzzyHit);
        hit.link = layout->anchorAt(point - piece.origin);
        return hit;
    }
    return hit;
}

std::optional<TextAtPoint> ReplyBlock::textAt(QPointF point) {
    ensureBuilt();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (!pieceRect(int(i)).contains(point))
            continue;
        const Piece &piece = pieces_[i];
        const QTextDocument &document = *piece.document;
        const int position = document.documentLayout()->hitTest(point - piece.origin, Qt::FuzzyHit);
        const QTextBlock paragraph = document.findBlock(std::max(position, 0));
        if (position < 0 || !paragraph.isValid() || !paragraph.layout())
            return std::nullopt;
        const QTextLayout *layout = paragraph.layout();
        const QPointF origin = piece.origin;
        // The position is made relative to its paragraph. The function keeps a bare pointer to the
        // layout and a copy of the origin, so it must not be used once the block has been built
        // again, unloaded, laid out or scrolled.
        return TextAtPoint{
            paragraph.text(), position - paragraph.position(),
            [layout, origin](qsizetype start, qsizetype end) { return textRangeBoxes(*layout, start, end, origin); }};
    }
    return std::nullopt;
}

// Finds a place in the text for any point, also one between or outside the pieces, and returns
// {-1, -1} only when there are no pieces. Above the chosen piece means its beginning, below it its
// end.
std::pair<int, int> ReplyBlock::nearest(QPointF point) {
    ensureBuilt();
    int best = -1;
    qreal bestDistance = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const QRectF rect = pieceRect(int(i));
        const qreal dy = point.y() < rect.top()      ? rect.top() - point.y()
                         : point.y() > rect.bottom() ? point.y() - rect.bottom()
                                                     : 0;
        const qreal dx = point.x() < rect.left()    ? rect.left() - point.x()
                         : point.x() > rect.right() ? point.x() - rect.right()
                                                    : 0;
        // Height counts far more than sideways distance: a cell in the same row 500 away scores
        // 500, while a piece a single pixel above or below scores 100000. On a tie the earlier
        // piece stays.
        const qreal distance = dy * 100000 + dx;
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    if (best < 0)
        return {-1, -1};
    const Piece &piece = pieces_[best];
    const QRectF rect = pieceRect(best);
    if (point.y() < rect.top())
        return {best, 0};
    if (point.y() > rect.bottom())
        return {best, pieceLength(best)};
    const int position = piece.document->documentLayout()->hitTest(point - piece.origin, Qt::FuzzyHit);
    return {best, std::clamp(position, 0, pieceLength(best))};
}

// The index must be that of a code block, as hitAt() gives it. The new state sits in codes_ when
// arrived() drops the build, and the next build hands it to the new view.
void ReplyBlock::toggleExpanded(int codeBlock) {
    codes_[codeBlock].setExpanded(!codes_[codeBlock].expanded());
    arrived(Change::layout);
}

void ReplyBlock::toggleWrap(int codeBlock) {
    codes_[codeBlock].setWrapped(!codes_[codeBlock].wrapped());
    arrived(Change::layout);
}

void ReplyBlock::copyCode(int codeBlock) { codes_[codeBlock].copy(); }

// The strips hold pointers into codes_ and formulaScrolls_, so they are made for each event and
// must not be kept past a build.
std::vector<ReplyBlock::Strip> ReplyBlock::strips() {
    ensureBuilt();
    std::vector<Strip> all;
    for (size_t i = 0; i < codes_.size(); ++i)
        if (const auto strip = stripOf(int(i), -1))
            all.push_back(*strip);
    for (const auto &[piece, area] : formulaStrips_)
        if (const auto strip = stripOf(-1, piece))
            all.push_back(*strip);
    return all;
}

// Looks up one strip, by code block when that index is valid and otherwise by formula or table.
// Nothing comes back when it does not exist or has nothing to scroll.
std::optional<ReplyBlock::Strip> ReplyBlock::stripOf(int codeBlock, int formula) {
    if (codeBlock >= 0 && codeBlock < int(codes_.size())) {
        CodeBlockView &code = codes_[codeBlock];
        if (!code.scroller().scrollable())
            return std::nullopt;
        // The padding around the code and its bar belong to the strip.
        const qreal pad = CodeBlockView::bodyPadding;
        return Strip{codeBlock, -1, code.viewport().adjusted(-pad, -pad, pad, pad + 8), code.scrollTrack(),
                     &code.scroller()};
    }
    const auto area = formulaStrips_.find(formula);
    const auto scroll = formulaScrolls_.find(formula);
    if (area == formulaStrips_.end() || scroll == formulaScrolls_.end() || !scroll->second.scrollable())
        return std::nullopt;
    return Strip{-1, formula, area->second, formulaTrack(area->second), &scroll->second};
}

bool ReplyBlock::wheel(QPointF point, const QWheelEvent &event) {
    for (const Strip &strip : strips()) {
        if (!strip.area.contains(point))
            continue;
        // When the scroller does not take the event, false lets the caller use it for something
        // else.
        if (!strip.scroll->wheel(event))
            return false;
        scrolled();
        return true;
    }
    return false;
}

bool ReplyBlock::pressScrollBar(QPointF point) {
    for (const Strip &strip : strips()) {
        if (strip.scroll->press(point, strip.track)) {
            // The drag is remembered by index and not by pointer, so it can find its strip again
            // when the block is rebuilt while the button is held.
            dragged_ = std::pair(strip.codeBlock, strip.formula);
            if (changed_)
                changed_(Change::repaint);
            return true;
        }
    }
    return false;
}

bool ReplyBlock::dragScrollBar(QPointF point) {
    const std::optional<Strip> strip = dragged_ ? stripOf(dragged_->first, dragged_->second) : std::nullopt;
    if (!strip || !strip->scroll->drag(point, strip->track))
        return false;
    scrolled();
    return true;
}

bool ReplyBlock::releaseScrollBar() {
    const std::optional<Strip> strip = dragged_ ? stripOf(dragged_->first, dragged_->second) : std::nullopt;
    // Cleared even when the strip has gone meanwhile, or a later move would still count as a drag.
    dragged_.reset();
    if (!strip || !strip->scroll->release())
        return false;
    if (changed_)
        changed_(Change::repaint);
    return true;
}

const OverflowFades *ReplyBlock::formulaFades(int piece) const {
    const auto fades = formulaFades_.find(piece);
    return fades == formulaFades_.end() ? nullptr : &fades->second;
}

std::optional<std::pair<qreal, qreal>> ReplyBlock::formulaScroll(int piece) const {
    const auto scroll = formulaScrolls_.find(piece);
    if (scroll == formulaScrolls_.end())
        return std::nullopt;
    return std::pair(scroll->second.offset(), scroll->second.range());
}

// Moves the pieces without a layout: scrolling changes origins but no sizes. Each code view takes
// in its new offset before its origin is read, and strip pieces change in x alone. The fades are
// updated before the repaint is asked for, so it already sees them begin.
void ReplyBlock::scrolled() {
    for (Piece &piece : pieces_) {
        if (piece.codeBlock >= 0) {
            codes_[piece.codeBlock].scrolled();
            piece.origin = codes_[piece.codeBlock].bodyOrigin();
        }
    }
    for (Piece &piece : pieces_)
        if (piece.strip >= 0)
            piece.origin.setX(piece.stripX - formulaScrolls_.at(piece.strip).offset());
    updateFormulaFades();
    if (changed_)
        changed_(Change::repaint);
    tickFades();
}

// The offset runs from 0 to the range. With a range of 200 an offset of 0 shows the end fade
// alone; a range of 0, where all fits, shows neither.
void ReplyBlock::updateFormulaFades() {
    for (const auto &[piece, scroll] : formulaScrolls_)
        formulaFades_[piece].update(scroll.offset(), 0, scroll.range());
}

// Keeps at most one timer waiting while a fade runs. Each tick asks for a repaint and calls this
// again, so the chain ends by itself once the fades have settled, and its last repaint shows them
// so.
void ReplyBlock::tickFades() {
    const bool animating =
        std::any_of(codes_.begin(), codes_.end(), [](const CodeBlockView &code) { return code.fades().animating(); }) ||
        std::any_of(formulaFades_.begin(), formulaFades_.end(),
                    [](const auto &fades) { return fades.second.animating(); });
    if (ticking_ || !animating)
        return;
    ticking_ = true;
    std::weak_ptr<ReplyBlock> weak = weak_from_this();
    QTimer::singleShot(kFadeFrameMs, [weak] {
        if (auto block = weak.lock()) {
            block->ticking_ = false;
            if (block->changed_)
                block->changed_(Change::repaint);
            block->tickFades();
        }
    });
}

// picture() turns a held address away before marking it as asked for, so the build that follows
// can request it.
void ReplyBlock::loadWebImage(const QString &address) {
    webImagesAllowed_.insert(address);
    arrived(Change::layout);
}

void ReplyBlock::watchCopyMarks() {
    // A copy's mark changes the copy control's width: the header is placed again.
    const std::weak_ptr<ReplyBlock> weak = weak_from_this();
    // The callback lives in a code view that the block owns; a shared pointer in it would keep the
    // block alive through itself.
    for (CodeBlockView &code : codes_)
        code.onCopyMarkChanged([weak] {
            if (auto block = weak.lock()) {
                block->width_ = -1;
                if (block->changed_)
                    block->changed_(Change::repaint);
            }
        });
}

// Carries over what the reader did to the block that this one replaces. Scroll offsets, fades and
// a drag go by piece index, code blocks by their order. It belongs before layout(), which reads
// the offsets and the shown code.
void ReplyBlock::takeStateFrom(ReplyBlock &older) {
    webImagesAllowed_ = older.webImagesAllowed_;
    formulaScrolls_ = older.formulaScrolls_;
    formulaFades_ = older.formulaFades_;
    dragged_ = older.dragged_;
    if (older.codes_.empty())
        return;
    ensureBuilt();
    bool changed = false;
    for (size_t i = 0; i < codes_.size() && i < older.codes_.size(); ++i) {
        changed = changed || codes_[i].expanded() != older.codes_[i].expanded() ||
                  codes_[i].wrapped() != older.codes_[i].wrapped();
    }
    if (changed) {
        // Built again so that the code blocks show what their predecessors showed.
        codes_ = older.codes_;
        built_ = false;
        build();
        return;
    }
    // The code shows as it did: only where it was scrolled, its fades and its copy mark carry over,
    // so a streamed chunk neither scrolls a code block back nor starts its fades again.
    for (size_t i = 0; i < codes_.size() && i < older.codes_.size(); ++i)
        codes_[i].takeStateFrom(older.codes_[i]);
    // Set again after the state was taken over, so that a change of a mark reaches this block.
    watchCopyMarks();
    width_ = -1;
}

// Drops the whole build, so the next use makes it again and picks up what has come in. The marks
// are cleared before the owner is told, because it may ask for a layout within that very call.
void ReplyBlock::arrived(Change change) {
    if (building_) {
        // A picture, formula or highlight that was ready at once answers inside the build that
        // asked for it; acted on now, the build would mark itself current over it and the answer
        // would never show.
        std::weak_ptr<ReplyBlock> weak = weak_from_this();
        QTimer::singleShot(0, [weak, change] {
            if (auto block = weak.lock())
                block->arrived(change);
        });
        return;
    }
    built_ = false;
    width_ = -1;
    if (changed_)
        changed_(change);
}

std::optional<MathImage> ReplyBlock::mathImage(const MarkdownNode &math, const QFont &font, const QColor &color) {
    const QString tex = mathOf(math).tex;
    const bool display = math.attribute(u"display") == u"true";
    MathStyle style;
    // A font sized in points reports no pixel size; at 96 pixels to the inch 12 points make 16
    // pixels.
    style.pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    style.color = color;
    style.devicePixelRatio = setting_.devicePixelRatio;
    if (auto cached = MathRenderer::shared().cached(tex, display, style))
        return *cached;
    // The last character tells display from inline, so the same source in both forms is asked for
    // twice. Keys stay in the set: a formula that could not be drawn would otherwise be requested
    // again by the build its own answer sets off.
    const QString key = tex + (display ? u'1' : u'0');
    if (!mathAsked_.contains(key)) {
        mathAsked_.insert(key);
        drawFormulaLater(weak_from_this(), tex, display, style,
                         [](ReplyBlock &block) { block.arrived(Change::layout); });
    }
    return std::nullopt;
}

std::optional<QImage> ReplyBlock::picture(const QString &address) {
    // A null picture stands for one that failed to decode: it counts as answered, so it is not
    // requested again.
    if (auto found = pictures_.find(address); found != pictures_.end())
        return found->second.isNull() ? std::nullopt : std::optional<QImage>(found->second);
    const auto image = markdownImage(address, {}, {}, setting_.baseFolder);
    if (!image)
        return std::nullopt;
    if (image->source == ViewerImage::Source::web && !webImagesAllowed_.contains(address))
        return std::nullopt;
    if (!picturesAsked_.contains(address)) {
        picturesAsked_.insert(address);
        const qreal dpr = setting_.devicePixelRatio;
        // The ratio and address are copied because the answer may come much later, and the block
        // is passed in by reference only once it is known to be alive.
        decodeLater(weak_from_this(), *image, setting_.network, [address, dpr](ReplyBlock &block, QImage decoded) {
            block.pictures_[address] = fitted(decoded, dpr);
            block.arrived(Change::layout);
        });
    }
    return std::nullopt;
}

}  // namespace pelto
