#pragma once
// A model's reply (or any text an agent wrote, such as a plan) drawn as formatted markdown: one
// painted element of a transcript row, not a widget per block. The text is cut into blocks that are
// built once each and kept while their text stays the same, so a streamed token parses and lays out
// only the last block. The whole reply is one selection: a drag runs across blocks, and the copied
// text keeps a line break wherever the selection passes from one piece of text to one below it.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/ui/message/markdown_blocks.h"
#include "features/chat/ui/message/reply_block.h"
#include "features/chat/ui/message/reply_link_opener.h"
#include "shared/widgets/painted_element.h"

class QMenu;
class QNetworkAccessManager;
class QWidget;

namespace pelto {

struct ReplyMarkdownOptions {
    // Relative image addresses resolve against this folder (the chat's working folder).
    std::optional<QString> baseFolder;
    // Fetches web images the user clicked; one of the app's own when not given.
    QNetworkAccessManager *network = nullptr;
};

class ReplyMarkdown : public PaintedElement {
public:
    explicit ReplyMarkdown(QString text, ReplyMarkdownOptions options = {});
    ~ReplyMarkdown() override;

    const QString &text() const { return text_; }
    // The reply as it has streamed so far; blocks whose text did not change keep their layout.
    void setText(QString text);

    // The widget the element is shown in: dialogs, menus, toasts and the quote scope hang off it.
    void setContext(QWidget *context);
    void setLinkOpener(LinkOpener opener) { linkOpener_ = std::move(opener); }
    // Asks where to save a code block, given the suggested file name; empty when the user cancels.
    void setSaveFileChooser(std::function<QString(const QString &suggested)> chooser) {
        chooseSaveFile_ = std::move(chooser);
    }
    // The theme or the language changed: every block is built again.
    void styleChanged();

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    bool mousePress(QMouseEvent &event, QPoint at) override;
    bool mouseMove(QMouseEvent &event, QPoint at) override;
    bool mouseRelease(QMouseEvent &event, QPoint at) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint at) override;
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint at) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint at) const override;
    QString toolTipAt(QPoint at) const override;
    std::optional<TextAtPoint> textAt(QPoint at) override;
    QString selectedText() const override;
    void clearSelection() override;

    void selectAll();
    void copySelection() const;
    // The selection's menu: copy, select all and, under a quote scope, "Add to composer".
    QMenu *contextMenu();

    // For tests and benchmarks: the blocks shown and how many were ever built.
    const QStringList &blocks() const { return blocks_.blocks(); }
    qsizetype builtBlocks() const { return blocks_.builtCount(); }
    // Where a piece of text stands, in element coordinates (blocks in order, pieces in reading order).
    QRectF pieceRect(int block, int piece) const;
    int pieceCount(int block) const;
    int pieceLength(int block, int piece) const;
    // A block's code block by its place in the block, or null; how far a display formula is scrolled
    // sideways and how far it could be, none for another piece.
    const CodeBlockView *codeBlock(int block, int index) const;
    std::optional<std::pair<qreal, qreal>> formulaScroll(int block, int piece) const;
    const OverflowFades *formulaFades(int block, int piece) const;

private:
    struct Position {
        int block = -1;
        int piece = -1;
        int offset = 0;
        auto operator<=>(const Position &) const = default;
    };
    struct Pressed {
        int block = -1;
        int codeBlock = -1;
        CodeBlockView::Action action = CodeBlockView::Action::none;
        QString link;
        bool scrolling = false;  // a scroll bar's thumb is held
        QPoint at;
    };

    std::shared_ptr<ReplyBlock> makeBlock(const QString &text);
    void rebuild();
    void layoutFrom(int block);
    int blockAt(qreal y) const;
    Position positionAt(QPoint at) const;
    std::vector<std::pair<int, int>> selectedRanges(int block) const;
    void runAction(int block, int codeBlock, CodeBlockView::Action action);
    void blockChanged(const ReplyBlock *block, ReplyBlock::Change change);
    ReplyBlockSetting setting() const;

    QString text_;
    ReplyMarkdownOptions options_;
    QPointer<QWidget> context_;
    LinkOpener linkOpener_;
    std::function<QString(const QString &)> chooseSaveFile_;
    std::shared_ptr<const ReplyMarkdownStyleSheet> sheet_;
    MarkdownBlocks<std::shared_ptr<ReplyBlock>> blocks_;
    std::vector<std::shared_ptr<ReplyBlock>> shown_;
    std::vector<qreal> tops_;
    std::vector<qreal> heights_;
    int width_ = -1;
    int laidOut_ = 0;  // leading blocks whose place is still right
    qreal height_ = 0;
    std::optional<Position> anchor_, focus_;
    bool selecting_ = false;
    Pressed pressed_;
    int hoveredBlock_ = -1, hoveredCode_ = -1;
    CodeBlockView::Action hoveredAction_ = CodeBlockView::Action::none;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
