#pragma once

#include <QWidget>
#include <optional>

namespace pelto {

// The scrolling surface of the selected chat's transcript, as the home page drives it. The page
// keeps the rules of following a streaming reply, the jump-to-latest button and bringing a message
// into view; the transcript owns its rows and their cached heights, so it can answer where a row
// sits without building the rows in between. Distances are logical pixels along the scroll axis.
class TranscriptViewport : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // False while no chat is shown or its messages are not loaded yet.
    virtual bool isAttached() const = 0;
    virtual qreal offset() const = 0;
    virtual qreal minExtent() const = 0;
    virtual qreal maxExtent() const = 0;
    virtual qreal viewportExtent() const = 0;
    // True while the user drags or flings the list; the page's own animations it tracks itself.
    virtual bool isUserScrolling() const = 0;
    // Moves to the offset at once, clamped to the extents.
    virtual void jumpTo(qreal offset) = 0;
    // Content offset of the top of message `index`, or of its tool round `round`'s checkpoint when
    // `round` > 0 and the message has one; nothing for an index outside the chat's messages.
    virtual std::optional<qreal> rowOffset(int index, int round = 0) const = 0;
    // The row the page is bringing into view, marked for a moment; nothing clears the mark.
    virtual void setHighlightedMessage(std::optional<int> index) = 0;
    // Whether the jump-to-latest button shows; the transcript draws and animates it.
    virtual void setShowJumpToLatest(bool shown) = 0;

signals:
    // The offset moved, by the user or by a program.
    void scrolled();
    // The content's or the viewport's length changed (a streamed token, a resize).
    void metricsChanged();
    void jumpToLatestClicked();
};

}  // namespace pelto
