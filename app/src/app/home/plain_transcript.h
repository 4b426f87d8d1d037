#pragma once
// A stand-in for the chat's transcript: each message of the selected chat as one row of plain
// text, wrapped to the width, with the heights of the rows cached. It follows the chat controller's
// entry events itself, so a streamed chunk measures one row again and nothing else; it answers the
// home page through the same scrolling surface the full transcript offers.

#include <QPointer>
#include <optional>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/ui/transcript/transcript_viewport.h"

class QScrollBar;

namespace pelto {

class ChatController;
class IconButton;

class PlainTranscript : public TranscriptViewport {
    Q_OBJECT
public:
    explicit PlainTranscript(ChatController &chats, QWidget *parent = nullptr);

    bool isAttached() const override;
    qreal offset() const override { return offset_; }
    qreal minExtent() const override { return 0; }
    qreal maxExtent() const override;
    qreal viewportExtent() const override { return height(); }
    bool isUserScrolling() const override;
    void jumpTo(qreal offset) override;
    std::optional<qreal> rowOffset(int index, int round = 0) const override;
    void setHighlightedMessage(std::optional<int> index) override;
    void setShowJumpToLatest(bool shown) override;

    std::optional<int> highlightedMessage() const { return highlighted_; }
    bool showsJumpToLatest() const { return jumpShown_; }
    int rowCount() const { return int(heights_.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void chatChanged();
    void rowsChanged(const QString &chatId, qsizetype first, qsizetype count, bool removed);
    void measureAll();
    qreal measure(int index) const;
    // Sums the heights again from row `from` on.
    void sumFrom(int from);
    qreal contentHeight() const;
    void metricsMoved();
    QString textOf(int index) const;

    ChatController &chats_;
    std::optional<QString> chatId_;
    std::shared_ptr<const ChatState> state_;
    std::vector<qreal> heights_;
    std::vector<qreal> tops_;  // each row's top, without the padding above the first
    qreal offset_ = 0;
    int measuredWidth_ = -1;
    const ChatState *measuredState_ = nullptr;
    std::optional<int> highlighted_;
    bool jumpShown_ = false;
    QScrollBar *bar_;
    IconButton *jump_;
    bool syncingBar_ = false;
};

}  // namespace pelto
