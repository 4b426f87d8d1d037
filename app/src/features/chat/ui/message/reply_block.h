#pragma once
// One markdown block of a reply, laid out and painted: paragraphs and headings as text documents,
// lists with their markers, quotes with their rule, tables, rules, formulas and code blocks. Its
// texts are the pieces the reply's selection runs through, in reading order. What arrives later
// (drawn formulas, decoded images, highlighted code) makes the block build its texts again and tell
// its owner, which then paints or measures only this block anew.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTextDocument>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/ui/message/code_block_view.h"
#include "features/chat/ui/message/reply_markdown_style_sheet.h"
#include "shared/markdown/markdown_node.h"
#include "shared/rendering/math_image.h"
#include "shared/widgets/painted_element.h"

class QNetworkAccessManager;
class QPainter;
class QWheelEvent;

namespace pelto {
class ReplyTextBuilder;
}

namespace pelto {

struct ReplyBlockSetting {
    std::shared_ptr<const ReplyMarkdownStyleSheet> sheet;
    bool dark = false;
    qreal devicePixelRatio = 1;
    std::optional<QString> baseFolder;
    QNetworkAccessManager *network = nullptr;
};

// Where a point of the block lies: on a text (and which character), a link, a code block's action.
struct ReplyBlockHit {
    int piece = -1;
    int position = -1;
    QString link;
    int codeBlock = -1;
    CodeBlockView::Action action = CodeBlockView::Action::none;
};

class ReplyBlock : public std::enable_shared_from_this<ReplyBlock> {
public:
    enum class Change { repaint, layout };

    ReplyBlock(QString text, ReplyBlockSetting setting);
    ~ReplyBlock();

    const QString &text() const { return text_; }
    void setChangeHandler(std::function<void(Change)> handler) { changed_ = std::move(handler); }

    // Lays out for the width (cached) and gives the height.
    qreal layout(qreal width);
    // `selected` gives each piece's selected range, or {-1, -1}.
    void paint(QPainter &painter, const QRectF &clip, const std::vector<std::pair<int, int>> &selected,
               int hoveredCodeBlock, CodeBlockView::Action hoveredAction);
    // Drops the texts and pictures; the next layout or paint makes them again.
    void unload();

    int pieceCount();
    QRectF pieceRect(int piece);
    int pieceLength(int piece);
    QString pieceText(int piece, int start, int end);

    ReplyBlockHit hitAt(QPointF point);
    // The paragraph of text under a point, in block coordinates; none off the texts.
    std::optional<TextAtPoint> textAt(QPointF point);
    // The piece and character nearest to a point, for a selection being dragged.
    std::pair<int, int> nearest(QPointF point);

    std::vector<CodeBlockView> &codeBlocks() { return codes_; }
    // Runs a code block's header or footer action that changes only the block itself.
    void toggleExpanded(int codeBlock);
    void toggleWrap(int codeBlock);
    void copyCode(int codeBlock);

    // Code and display formulas wider than the column scroll sideways inside their strip: a wheel
    // over one moves it (true when it moved), and a press on its bar's thumb drags it until the
    // release.
    bool wheel(QPointF point, const QWheelEvent &event);
    bool pressScrollBar(QPointF point);
    bool dragScrollBar(QPointF point);
    bool releaseScrollBar();
    // How far the display formula of a piece is scrolled, and how far it could be; none for a
    // piece that is no display formula.
    std::optional<std::pair<qreal, qreal>> formulaScroll(int piece) const;
    // The edge fades of a display formula or a table that scrolls sideways, keyed as formulaScroll.
    const OverflowFades *formulaFades(int piece) const;
    // Fetches a web image the user asked for.
    void loadWebImage(const QString &address);
    // Keeps what the user chose in the code blocks of a block this one replaces.
    void takeStateFrom(ReplyBlock &older);

private:
    struct Box;
    struct Piece {
        std::unique_ptr<QTextDocument> document;
        QPointF origin;
        int codeBlock = -1;
        // The sideways strip the piece scrolls in (a display formula's own piece, a wide table's
        // first cell), and where it stands unscrolled.
        int strip = -1;
        qreal stripX = 0;
    };
    // A part that scrolls sideways: a code block's body, or a display formula or table by its first
    // piece.
    struct Strip {
        int codeBlock = -1;
        int formula = -1;
        QRectF area;
        QRectF track;
        PaintedScroller *scroll = nullptr;
    };

    void build();
    void ensureBuilt();
    void buildBoxes(const ReplyTextBuilder &builder, const std::vector<MarkdownNode> &nodes, std::vector<Box> &into,
                    int depth);
    int addText(std::unique_ptr<QTextDocument> document, int codeBlock = -1);
    qreal layoutBoxes(std::vector<Box> &boxes, qreal x, qreal y, qreal width, qreal gap);
    qreal layoutBox(Box &box, qreal x, qreal y, qreal width);
    void paintBoxes(QPainter &painter, const std::vector<Box> &boxes);
    void arrived(Change change);
    std::vector<Strip> strips();
    std::optional<Strip> stripOf(int codeBlock, int formula);
    // Brings the texts of scrolled strips to their new places and repaints.
    void scrolled();
    // Shows or hides the formulas' and tables' fades for where they are scrolled now.
    void updateFormulaFades();
    // Repaints on every frame while a fade comes or goes.
    void tickFades();
    void watchCopyMarks();
    std::optional<MathImage> mathImage(const MarkdownNode &math, const QFont &font, const QColor &color);
    std::optional<QImage> picture(const QString &address);

    QString text_;
    ReplyBlockSetting setting_;
    std::function<void(Change)> changed_;
    bool built_ = false;
    bool building_ = false;
    std::vector<Box> boxes_;
    std::vector<Piece> pieces_;
    std::vector<CodeBlockView> codes_;
    // Display formulas and tables by first piece: their strips as laid out, and how far they are scrolled (kept while
    // the block is built again).
    std::map<int, QRectF> formulaStrips_;
    std::map<int, PaintedScroller> formulaScrolls_;
    std::map<int, OverflowFades> formulaFades_;
    std::optional<std::pair<int, int>> dragged_;  // the strip whose thumb is held: code block, formula
    bool ticking_ = false;
    qreal width_ = -1;
    qreal lastWidth_ = 0;
    qreal height_ = 0;
    // Pictures by address: decoded, asked for, or failed; the web ones only once the user clicked.
    std::map<QString, QImage> pictures_;
    QSet<QString> picturesAsked_;
    QSet<QString> webImagesAllowed_;
    QSet<QString> mathAsked_;
};

}  // namespace pelto
