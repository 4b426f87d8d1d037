/*
 * Draws the selected chat's messages as wrapped plain text on a single widget and does its own
 * scrolling. The controller's signals bring a new snapshot; the rows it touches are measured into
 * heights_, and sumFrom() turns those into tops_, the running sums that scrolling and painting
 * work from. A change of sizes ends in metricsMoved(), which brings the scroll bar and offset_
 * into line. offset_ is the exact position and the bar holds it rounded, so syncingBar_ keeps the
 * bar's own signal from feeding back.
 */
#include "app/home/plain_transcript.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "features/chat/chat_controller.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

namespace {
constexpr qreal kRowPadding = 16;  // above the first row and below the last
constexpr qreal kRowGap = 12;
constexpr int kRowSide = 24;
constexpr int kRowColumn = 720;
constexpr int kJumpButtonSize = 36;
constexpr int kJumpButtonGap = 12;  // above the bottom edge

const TextStyle &rowStyle() { return AppTheme::current().text(TextRole::bodyMedium); }
}  // namespace

PlainTranscript::PlainTranscript(ChatController &chats, QWidget *parent)
    : TranscriptViewport(parent), chats_(chats), bar_(new QScrollBar(Qt::Vertical, this)),
      jump_(new IconButton(AppIcons::arrowDown, QString(), this, 20)) {
    setObjectName(QStringLiteral("PlainTranscript"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    jump_->setObjectName(QStringLiteral("jumpToLatest"));
    jump_->setRadius(999);
    jump_->setFixedSize(kJumpButtonSize, kJumpButtonSize);
    jump_->hide();
    connect(jump_, &IconButton::clicked, this, &TranscriptViewport::jumpToLatestClicked);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        // Without the guard an offset of 100.4 would set the bar to 100, and the bar would then
        // pull the offset to 100.
        if (!syncingBar_)
            jumpTo(value);
    });
    connect(&chats_, &ChatController::changed, this, &PlainTranscript::chatChanged);
    connect(&chats_, &ChatController::entryAdded, this,
            [this](const QString &id, qsizetype index) { rowsChanged(id, index, 1, false); });
    connect(&chats_, &ChatController::entryUpdated, this,
            [this](const QString &id, qsizetype index) { rowsChanged(id, index, 1, false); });
    connect(&chats_, &ChatController::entriesRemoved, this,
            [this](const QString &id, qsizetype first, qsizetype count) { rowsChanged(id, first, count, true); });
    // Picks up the chat that is already selected, for which no signal will come.
    chatChanged();
}

bool PlainTranscript::isAttached() const {
    const ConversationPtr chat = state_ ? state_->selected() : nullptr;
    return chat && chat->messagesLoaded && isVisible();
}

qreal PlainTranscript::contentHeight() const {
    if (heights_.empty())
        return 0;
    // Rows of 40 and 60 have tops 0 and 40, so the content is 32 + 40 + 60 = 132 high. The gap
    // after the last row is counted in its height.
    return 2 * kRowPadding + tops_.back() + heights_.back();
}

qreal PlainTranscript::maxExtent() const { return std::max<qreal>(0, contentHeight() - height()); }

bool PlainTranscript::isUserScrolling() const { return bar_->isSliderDown(); }

void PlainTranscript::jumpTo(qreal offset) {
    // A target outside the content stops at its end, and one that leads to the present offset
    // emits nothing.
    const qreal clamped = std::clamp(offset, minExtent(), maxExtent());
    if (clamped == offset_)
        return;
    offset_ = clamped;
    syncingBar_ = true;
    bar_->setValue(qRound(offset_));
    syncingBar_ = false;
    update();
    emit scrolled();
}

std::optional<qreal> PlainTranscript::rowOffset(int index, int) const {
    if (index < 0 || index >= int(tops_.size()))
        return std::nullopt;
    // Counted from the top of the content, so it does not depend on the scroll position.
    return kRowPadding + tops_[std::size_t(index)];
}

void PlainTranscript::setHighlightedMessage(std::optional<int> index) {
    highlighted_ = index;
    update();
}

void PlainTranscript::setShowJumpToLatest(bool shown) {
    jumpShown_ = shown;
    jump_->setVisible(shown);
}

QString PlainTranscript::textOf(int index) const { return state_->selected()->messages[std::size_t(index)].text; }

qreal PlainTranscript::measure(int index) const {
    // The column, font and wrapping flags must match those in paintEvent(), or text would be cut
    // off or leave holes. With a width of 800 and a bar of 16, 736 remains and the column is held
    // to 720.
    const int column = std::min(kRowColumn, std::max(1, width() - 2 * kRowSide - bar_->width()));
    // Measured as it is drawn: wrapped at the column and at every line break.
    const QFontMetricsF metrics(rowStyle().font);
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, column, 1e7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, textOf(index));
    // An empty message still takes one line. The gap is part of the height, and paintEvent() takes
    // it off again.
    return std::max(bounds.height(), metrics.height()) + kRowGap;
}

// Tops before `from` are kept, so they must still be right; a change in row 7 leaves 0 to 7 where
// they were and moves those after it.
void PlainTranscript::sumFrom(int from) {
    tops_.resize(heights_.size());
    for (std::size_t i = std::size_t(std::max(0, from)); i < heights_.size(); ++i)
        tops_[i] = i == 0 ? 0 : tops_[i - 1] + heights_[i - 1];
}

void PlainTranscript::measureAll() {
    const ConversationPtr chat = state_ ? state_->selected() : nullptr;
    const int count = chat && chat->messagesLoaded ? int(chat->messages.size()) : 0;
    heights_.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        heights_[std::size_t(i)] = measure(i);
    sumFrom(0);
    // The width tells resizeEvent() whether the wrapping is out of date, and the state tells
    // rowsChanged() which snapshot is already measured in full.
    measuredWidth_ = width();
    measuredState_ = state_.get();
}

void PlainTranscript::chatChanged() {
    state_ = chats_.snapshot();
    const ConversationPtr chat = state_->selected();
    // A chat whose messages are not loaded counts as no chat, so their arrival looks like a switch
    // and gets the full measuring below.
    const std::optional<QString> shown = chat && chat->messagesLoaded ? std::optional(chat->id) : std::nullopt;
    if (shown == chatId_) {
        // The rows that changed come as entry events right after this.
        update();
        return;
    }
    // Another chat, or this one's messages just arrived: measure it once, from its start.
    chatId_ = shown;
    offset_ = 0;
    highlighted_.reset();
    measureAll();
    metricsMoved();
}

void PlainTranscript::rowsChanged(const QString &chatId, qsizetype first, qsizetype count, bool removed) {
    state_ = chats_.snapshot();
    // A chat measured whole from this very state already has these rows.
    if (chatId != chatId_ || state_.get() == measuredState_)
        return;
    const ConversationPtr chat = state_->selected();
    const int size = chat ? int(chat->messages.size()) : 0;
    if (removed) {
        // Both ends are held to the rows there are: with 5 heights, removing 4 from row 3 erases
        // rows 3 and 4.
        heights_.erase(heights_.begin() + std::min<qsizetype>(first, qsizetype(heights_.size())),
                       heights_.begin() + std::min<qsizetype>(first + count, qsizetype(heights_.size())));
    } else {
        // The list takes the snapshot's length first, so that the rows named by the event have a
        // place to be written to.
        heights_.resize(std::size_t(size), 0);
        for (qsizetype i = first; i < first + count && i < size; ++i)
            heights_[std::size_t(i)] = measure(int(i));
    }
    sumFrom(int(first));
    metricsMoved();
}

void PlainTranscript::metricsMoved() {
    syncingBar_ = true;
    // The range goes first, because the bar clamps a value to the range it has at that moment.
    bar_->setRange(0, qRound(maxExtent()));
    bar_->setPageStep(height());
    bar_->setValue(qRound(offset_));
    syncingBar_ = false;
    // When the content shrinks or the view grows, the offset may lie past the new end; jumpTo()
    // pulls it back and emits scrolled() before metricsChanged() goes out.
    if (offset_ > maxExtent())
        jumpTo(maxExtent());
    update();
    emit metricsChanged();
}

void PlainTranscript::resizeEvent(QResizeEvent *) {
    bar_->setGeometry(width() - bar_->sizeHint().width(), 0, bar_->sizeHint().width(), height());
    jump_->move((width() - kJumpButtonSize) / 2, height() - kJumpButtonSize - kJumpButtonGap);
    // Height alone does not alter the wrapping, so rows are measured again only for a new width,
    // while the extent and page step are renewed either way.
    if (measuredWidth_ != width())
        measureAll();
    metricsMoved();
}

void PlainTranscript::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::FontChange) {
        // The heights hold for the font they were measured with, and a change of language or theme
        // may bring another.
        measureAll();
        metricsMoved();
    }
    TranscriptViewport::changeEvent(event);
}

void PlainTranscript::wheelEvent(QWheelEvent *event) {
    // Pixel deltas are used as they come; otherwise a wheel notch of 120 moves 48 pixels. A delta
    // of -120 gives a step of -48, which raises the offset by 48 and scrolls down.
    const qreal step = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 48 : event->pixelDelta().y();
    jumpTo(offset_ - step);
    event->accept();
}

void PlainTranscript::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const ThemeData &theme = AppTheme::current();
    painter.fillRect(rect(), theme.scheme().surface);
    if (heights_.empty())
        return;
    const int column = std::min(kRowColumn, std::max(1, width() - 2 * kRowSide - bar_->width()));
    const qreal left = (width() - bar_->width() - column) / 2.0;
    // In the measure of tops_, which leaves out the padding. With tops 0, 40 and 100 and an offset
    // of 66 this is 50; the first top beyond it is row 2, so painting starts one earlier, at row
    // 1. At offset 0 it is -16, and the step back is held at row 0.
    const qreal top = offset_ - kRowPadding;
    // The first row whose bottom is below the top edge: found by halving, not by walking the chat.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin();
    first = std::max<qsizetype>(0, first - 1);
    painter.setFont(rowStyle().font);
    const MessageList &messages = state_->selected()->messages;
    for (std::size_t i = std::size_t(first); i < heights_.size(); ++i) {
        const qreal y = kRowPadding + tops_[i] - offset_;
        // Tops grow downwards, so once a row starts below the view the rest do too.
        if (y > height())
            break;
        const QRectF row(left, y, column, heights_[i] - kRowGap);
        if (highlighted_ == int(i))
            AppTheme::paintContinuous(painter, row.adjusted(-8, -4, 8, 4), 8, withAlpha(theme.scheme().primary, 0.12));
        const bool user = messages[i].role == ChatRole::user;
        painter.setPen(user ? theme.scheme().onSurface : theme.scheme().onSurfaceVariant);
        painter.drawText(row, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, messages[i].text);
    }
}

}  // namespace pelto
