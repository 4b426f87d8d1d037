#pragma once
// Keeps the selected chat's transcript where the user reads: it follows a streaming reply to its
// end while the user stays within 48 px of it, offers a jump back to the latest message once more
// than 200 px lie below, and brings an older message into view on request with a brief highlight.
// It watches the chat controller for a new chat or a replaced message list, and the transcript for
// scrolls and size changes; the page tells it when a send should be followed.

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/chat/chat_state.h"

class QTimer;
class QVariantAnimation;

namespace pelto {

class ChatController;
class TranscriptViewport;

class HomeScrolling : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kFollowWithin = 48;
    static constexpr qreal kJumpButtonBeyond = 200;
    static constexpr int kAnimationMs = 300;
    static constexpr int kHighlightMs = 1400;
    static constexpr qreal kAlignment = 0.15;

    // `page` answers whether the page is still shown and whether motion is reduced.
    HomeScrolling(QWidget *page, ChatController &chats);
    ~HomeScrolling() override;

    void attach(TranscriptViewport *transcript);

    bool stickToBottom() const { return stick_; }
    bool showJumpToLatest() const { return showJump_; }
    std::optional<int> highlightedMessage() const { return highlighted_; }
    // Before a send or an edit of the page's: the new reply is followed.
    void follow() { stick_ = true; }

    // The jump-to-latest button.
    QCoro::Task<void> jumpToLatest();
    // Brings message `index` of the selected chat (or its tool round's checkpoint) into view with
    // its top at 15 % of the viewport, then highlights it for a moment. Another chat than the
    // selected one, or an index outside its messages, does nothing.
    QCoro::Task<void> showMessage(QString chatId, int index, int round = 0);
    // A key for the row of a message, the same across rebuilds of one chat and new for another.
    QString messageKey(const QString &chatId, int index);

signals:
    // The button's flag or the highlighted row changed.
    void changed();

private:
    void chatChanged();
    void onScroll();
    void onMetrics();
    void scrollToBottom();
    void keepAtBottom();
    void updateJumpToLatest();
    bool attached() const;
    qreal gapToEnd() const;
    // Animates to `target` over 300 ms with an ease-out-cubic curve; completes at the end.
    QCoro::Task<void> animateTo(qreal target);
    void setHighlighted(std::optional<int> index);

    QPointer<QWidget> page_;
    ChatController &chats_;
    QPointer<TranscriptViewport> transcript_;
    std::shared_ptr<const ChatState> before_;
    bool stick_ = true;
    bool showJump_ = false;
    std::optional<int> highlighted_;
    QTimer *highlightTimer_;
    QVariantAnimation *animation_;
    std::map<int, QString> messageKeys_;
    std::optional<QString> messageKeysChat_;
    int nextKey_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
