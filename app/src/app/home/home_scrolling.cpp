/*
 * Moves the transcript in answer to chat changes, scrolls, size changes and requests, all steered
 * by one flag, stick_, which says whether the end is followed. Controller changes and new metrics
 * ask for a jump to the end on the next event loop pass, and each scroll works the flag out again
 * from the remaining gap. The two coroutines share one animation and check, after each wait, that
 * this object and the transcript are still there. attach() has to come before any of this moves
 * anything.
 */
#include "app/home/home_scrolling.h"

#include <QTimer>
#include <QVariantAnimation>
#include <cmath>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "features/chat/chat_controller.h"
#include "features/chat/ui/transcript/transcript_viewport.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

// Waits until the frame being built has been laid out.
QCoro::Task<void> afterFrame() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace

HomeScrolling::HomeScrolling(QWidget *page, ChatController &chats)
    : QObject(page), page_(page), chats_(chats), before_(chats.snapshot()), highlightTimer_(new QTimer(this)),
      animation_(new QVariantAnimation(this)) {
    highlightTimer_->setSingleShot(true);
    highlightTimer_->setInterval(kHighlightMs);
    connect(highlightTimer_, &QTimer::timeout, this, [this] { setHighlighted(std::nullopt); });
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (attached())
            transcript_->jumpTo(value.toReal());
    });
    connect(&chats_, &ChatController::changed, this, &HomeScrolling::chatChanged);
}

// Running coroutines hold their own copy of this pointer, so after a wait they can learn that the
// object is gone without touching it.
HomeScrolling::~HomeScrolling() { *alive_ = false; }

void HomeScrolling::attach(TranscriptViewport *transcript) {
    transcript_ = transcript;
    connect(transcript, &TranscriptViewport::scrolled, this, &HomeScrolling::onScroll);
    connect(transcript, &TranscriptViewport::metricsChanged, this, &HomeScrolling::onMetrics);
    // The task starts at once and runs on after the local handle is dropped.
    connect(transcript, &TranscriptViewport::jumpToLatestClicked, this,
            [this] { QCoro::Task<void> jumping = jumpToLatest(); });
    // The flag and highlight may have been set before this transcript came, so they are handed to
    // it now.
    transcript->setShowJumpToLatest(showJump_);
    transcript->setHighlightedMessage(highlighted_);
}

bool HomeScrolling::attached() const { return page_ && transcript_ && transcript_->isAttached(); }

qreal HomeScrolling::gapToEnd() const { return std::max<qreal>(0, transcript_->maxExtent() - transcript_->offset()); }

void HomeScrolling::chatChanged() {
    const std::shared_ptr<const ChatState> after = chats_.snapshot();
    const std::shared_ptr<const ChatState> before = std::exchange(before_, after);
    if (before->selectedId == after->selectedId) {
        // A streamed chunk replaces the chat, and with it the message list.
        if (before->selected() != after->selected() && stick_)
            scrollToBottom();
        return;
    }
    // A newly selected chat opens at its end, however far up the previous one was being read.
    stick_ = true;
    updateJumpToLatest();
    scrollToBottom();
}

void HomeScrolling::onScroll() {
    if (!transcript_)
        return;
    // Not gapToEnd(): its max with 0 turns a NaN gap into 0, which would pass for being at the
    // end.
    const qreal gap = transcript_->maxExtent() - transcript_->offset();
    // A gap that is no number is never at the end.
    stick_ = !std::isnan(gap) && std::max<qreal>(0, gap) <= kFollowWithin;
    updateJumpToLatest();
}

void HomeScrolling::onMetrics() {
    if (stick_)
        keepAtBottom();
    updateJumpToLatest();
}

void HomeScrolling::scrollToBottom() {
    // Deferred by one event loop pass so that the extent includes the new content; the timer is
    // dropped if this object goes first.
    QTimer::singleShot(0, this, [this] {
        // A scroll away from the end since it was asked for wins.
        if (stick_ && attached())
            transcript_->jumpTo(transcript_->maxExtent());
    });
}

void HomeScrolling::keepAtBottom() {
    QTimer::singleShot(0, this, [this] {
        // Neither the user's drag nor the page's own animation is fought.
        if (!page_ || !stick_ || !attached() || transcript_->isUserScrolling() ||
            animation_->state() == QAbstractAnimation::Running || gapToEnd() <= 0)
            return;
        transcript_->jumpTo(transcript_->maxExtent());
    });
}

void HomeScrolling::updateJumpToLatest() {
    const bool show = !stick_ && attached() && gapToEnd() > kJumpButtonBeyond;
    if (show == showJump_)
        return;
    showJump_ = show;
    if (transcript_)
        transcript_->setShowJumpToLatest(show);
    emit changed();
}

QCoro::Task<void> HomeScrolling::animateTo(qreal target) {
    // Both kinds of jump use this one animation, so a glide still under way ends before its values
    // are replaced.
    animation_->stop();
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(transcript_->offset());
    animation_->setEndValue(target);
    QVariantAnimation *animation = animation_;
    animation->start();
    auto finished = qCoro(animation, &QVariantAnimation::finished);
    co_await finished;
}

QCoro::Task<void> HomeScrolling::jumpToLatest() {
    // Copied into the coroutine, since alive_ itself goes with the object.
    const std::shared_ptr<bool> alive = alive_;
    stick_ = true;
    if (!attached())
        co_return;
    if (AppTheme::reduceMotion(page_)) {
        transcript_->jumpTo(transcript_->maxExtent());
    } else {
        // From far away the animation would race through pages of text: land one screen short
        // of the end first, then glide the rest.
        if (gapToEnd() > 2 * transcript_->viewportExtent()) {
            transcript_->jumpTo(transcript_->maxExtent() - transcript_->viewportExtent());
            auto awaited = afterFrame();
            co_await awaited;
            if (!*alive || !attached())
                co_return;
        }
        // The end is read again here, because rows laid out during the wait may have changed it.
        auto awaited = animateTo(transcript_->maxExtent());
        co_await awaited;
        if (!*alive)
            co_return;
    }
    if (!page_)
        co_return;
    // Set again because the moves above pass through onScroll, which clears the flag while more
    // than 48 px remain. keepAtBottom then covers growth during the glide.
    stick_ = true;
    keepAtBottom();
}

QCoro::Task<void> HomeScrolling::showMessage(QString chatId, int index, int round) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<const ChatState> state = chats_.snapshot();
    const ConversationPtr chat = state->selected();
    if (!chat || chat->id != chatId || index < 0 || index >= int(chat->messages.size()) || !attached())
        co_return;
    // Cleared before moving, so that a chunk streamed meanwhile does not pull the view back to the
    // end. onScroll sets it again if the target lies within 48 px of the end.
    stick_ = false;
    // The transcript knows each row's place from its height cache, so no row in between is built.
    const std::optional<qreal> aim = transcript_->rowOffset(index, round);
    if (!aim)
        co_return;
    // A row near either end cannot sit at 15 %: a top of 20 in a 600 high viewport gives 20 - 90 =
    // -70, which becomes the least extent.
    const auto targetFor = [this](qreal top) {
        return std::clamp(top - kAlignment * transcript_->viewportExtent(), transcript_->minExtent(),
                          transcript_->maxExtent());
    };
    if (AppTheme::reduceMotion(page_))
        transcript_->jumpTo(targetFor(*aim));
    else {
        QCoro::Task<void> gliding = animateTo(targetFor(*aim));
        co_await gliding;
    }
    if (!*alive || !page_ || !attached())
        co_return;
    // Rows measured on the way in replace estimated heights above the message and move it: aim
    // again until it stays where it was put.
    for (int pass = 0; pass < 3; ++pass) {
        const std::optional<qreal> settled = transcript_->rowOffset(index, round);
        if (!settled || std::abs(targetFor(*settled) - transcript_->offset()) < 0.5)
            break;
        transcript_->jumpTo(targetFor(*settled));
    }
    updateJumpToLatest();
    // Stopped first, so the timeout of an earlier highlight cannot clear this one early.
    highlightTimer_->stop();
    setHighlighted(index);
    highlightTimer_->start();
}

void HomeScrolling::setHighlighted(std::optional<int> index) {
    highlighted_ = index;
    if (transcript_)
        transcript_->setHighlightedMessage(index);
    emit changed();
}

QString HomeScrolling::messageKey(const QString &chatId, int index) {
    // Only one chat's keys are kept. nextKey_ is not set back, so a chat that is returned to gets
    // new keys instead of repeating old ones.
    if (chatId != messageKeysChat_) {
        messageKeys_.clear();
        messageKeysChat_ = chatId;
    }
    auto [it, fresh] = messageKeys_.try_emplace(index);
    if (fresh)
        it->second = QStringLiteral("message %1").arg(nextKey_++);
    return it->second;
}

}  // namespace pelto
