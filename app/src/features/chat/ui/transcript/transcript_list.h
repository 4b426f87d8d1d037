#pragma once
// The scrolling list of a chat's rows, painted rather than made of a widget per message. It knows
// each row's height, measured for rows that were laid out and estimated for the others, in a tree
// that answers offsets in logarithmic time. Only rows within one viewport of the screen are built
// and measured; the 40 most recently built stay alive off screen (their open parts survive) and
// give up their heavy parts, the rest are dropped. The view is held by an anchor, a row and the
// distance from its top, so rows above the screen that are measured or change height never move
// what is shown.

#include <QTimer>
#include <QVariantAnimation>
#include <memory>
#include <unordered_map>
#include <vector>

#include "features/chat/ui/transcript/row_heights.h"
#include "features/chat/ui/transcript/row_retention.h"
#include "features/chat/ui/transcript/transcript_viewport.h"
#include "shared/widgets/painted_element.h"

class QScrollBar;

namespace pelto {

class DelayedProgress;
class EdgeFade;
class JumpToLatestButton;

// Where the list's rows come from.
class TranscriptRowSource {
public:
    virtual qsizetype rowCount() const = 0;
    virtual qreal estimatedHeight(qsizetype row) const = 0;
    virtual std::unique_ptr<PaintedElement> buildRow(qsizetype row) = 0;
    // Brings a built row up to date in place (the row asks for measuring itself when it changed),
    // or answers the element that takes its place.
    virtual std::unique_ptr<PaintedElement> refreshRow(qsizetype row, PaintedElement &element) = 0;
    // The row's part that starts tool round `round`, as an offset inside the row; none without one.
    virtual std::optional<qreal> roundOffset(qsizetype, PaintedElement *, int) const { return std::nullopt; }

protected:
    ~TranscriptRowSource() = default;
};

class TranscriptList : public TranscriptViewport, private PaintedElementHost {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 720;
    static constexpr int kMinGutter = 20;
    static constexpr int kEndSpace = 32;

    explicit TranscriptList(QWidget *parent = nullptr);
    ~TranscriptList() override;

    void setSource(TranscriptRowSource *source) { source_ = source; }
    // Another chat (or none): every row is dropped and the list opens at the end of the new one.
    void reset(bool attached);
    // While a chat's messages are read the list shows a delayed progress indicator instead of rows.
    void setLoading(bool loading);
    // The rows' number changed at the end (added or removed rows).
    void syncRowCount();
    // Row `row`'s inputs changed: a built row is brought up to date, another forgets its height.
    void rowChanged(qsizetype row);
    // Every built row is brought up to date (a chat-wide flag changed).
    void refreshBuiltRows();

    // TranscriptViewport
    bool isAttached() const override { return attached_ && !loading_; }
    qreal offset() const override;
    qreal minExtent() const override { return 0; }
    qreal maxExtent() const override;
    qreal viewportExtent() const override { return height(); }
    bool isUserScrolling() const override { return userScrolling_.isActive(); }
    void jumpTo(qreal offset) override;
    std::optional<qreal> rowOffset(int index, int round = 0) const override;
    void setHighlightedMessage(std::optional<int> index) override;
    void setShowJumpToLatest(bool shown) override;

    // What a test or benchmark counts: rows measured (laid out for a width) and built since the list
    // was made.
    qint64 measuredCount() const { return measured_; }
    qint64 builtCount() const { return built_; }
    bool isMeasured(qsizetype row) const;
    bool isBuilt(qsizetype row) const;
    PaintedElement *element(qsizetype row) const;
    qsizetype rowCount() const { return heights_.count(); }
    qreal rowHeight(qsizetype row) const { return heights_.height(row); }
    JumpToLatestButton *jumpButton() const { return jump_; }
    QScrollBar *scrollBar() const { return bar_; }
    // The row's rectangle in widget coordinates.
    QRect rowRect(qsizetype row) const;
    qreal highlightTint() const { return tint_; }
    std::optional<int> highlightedMessage() const { return highlighted_; }
    // Lays out what a paint would, without painting: the rows near the screen are built and measured.
    void layOutNow();
    // The paragraph of text under a point in widget coordinates, its boxes in widget coordinates too.
    std::optional<TextAtPoint> textAt(QPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        std::unique_ptr<PaintedElement> element;
        bool measured = false;
        bool dirty = false;  // built and asked to be measured again
    };

    void elementNeedsRepaint(PaintedElement &element) override;
    void elementNeedsLayout(PaintedElement &element) override;

    int gutter() const;
    int columnWidth() const;
    qreal contentHeight() const { return heights_.total() + kEndSpace; }
    void setAnchorAt(qreal offset);
    PaintedElement &ensureBuilt(qsizetype row);
    // Measures the row when needed; answers whether its height changed.
    bool measure(qsizetype row);
    // Builds and measures the rows within one viewport of the screen, and lets go of the others.
    void layOutWindow();
    void syncWidth();
    void release(qsizetype row);
    void refresh(qsizetype row);
    void openAtEnd();
    void scheduleLayout();
    void afterMetricsChange(qreal offsetBefore, qreal extentBefore);
    qsizetype rowAtPoint(QPoint point, QPoint *inRow = nullptr) const;
    void placeOverlays();
    // Puts the built rows' own widgets where their rows now stand.
    void placeRowWidgets();
    void syncBar();

    TranscriptRowSource *source_ = nullptr;
    std::vector<Row> rows_;
    RowHeights heights_;
    RowRetention retention_;
    std::unordered_map<const PaintedElement *, qsizetype> rowOf_;
    qsizetype anchorRow_ = 0;
    qreal anchorDelta_ = 0;
    bool attached_ = false;
    bool loading_ = false;
    bool opening_ = false;
    int width_ = -1;
    qint64 measured_ = 0;
    qint64 built_ = 0;
    QTimer layoutTimer_;
    QTimer userScrolling_;
    qsizetype pressedRow_ = -1;
    qsizetype hoveredRow_ = -1;
    qsizetype selectionRow_ = -1;
    std::optional<int> highlighted_;
    qsizetype tintRow_ = -1;
    qreal tint_ = 0;
    QVariantAnimation tintAnimation_;
    DelayedProgress *progress_;
    EdgeFade *topFade_;
    EdgeFade *bottomFade_;
    JumpToLatestButton *jump_;
    QScrollBar *bar_;
    bool syncingBar_ = false;
};

}  // namespace pelto
