/*
 * Scrolls a column of painted rows whose elements are built only near the screen. The position is
 * kept as an anchor row plus a distance into it, and the height cache mixes measured heights with
 * estimates, so offsets are worked out on demand. Changes to rows mark them dirty and schedule a
 * layout; layOutWindow then measures the rows around the screen, releases or lightens the far ones
 * and places their widgets. Input events are passed to the element under the pointer in its own
 * coordinates. Code that moves the view takes the offset and extent beforehand and hands them to
 * afterMetricsChange, which sends the signals.
 */
#include "features/chat/ui/transcript/transcript_list.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

#include "features/chat/ui/message/reply_quote_scope.h"
#include "features/chat/ui/transcript/edge_fade.h"
#include "features/chat/ui/transcript/jump_to_latest_button.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/delayed_progress.h"
#include "shared/widgets/painted_scroller.h"

namespace pelto {

namespace {
constexpr int kHighlightOnMs = 120;
constexpr int kHighlightOffMs = 900;
constexpr qreal kHighlightAlpha = 0.08;
constexpr int kJumpButtonMargin = 12;
// How long after the last wheel step the list still counts as scrolled by the user.
constexpr int kUserScrollMs = 200;
}  // namespace

TranscriptList::TranscriptList(QWidget *parent) : TranscriptViewport(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    layoutTimer_.setSingleShot(true);
    // A single shot at 0 ms gathers all requests of one event into one layout on the next turn of
    // the event loop.
    layoutTimer_.setInterval(0);
    connect(&layoutTimer_, &QTimer::timeout, this, [this] {
        const qreal offsetBefore = offset();
        const qreal extentBefore = maxExtent();
        layOutWindow();
        afterMetricsChange(offsetBefore, extentBefore);
        update();
    });
    userScrolling_.setSingleShot(true);
    userScrolling_.setInterval(kUserScrollMs);
    tintAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&tintAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        tint_ = value.toReal();
        // The list may have shrunk since the fade began, so the row is checked before its
        // rectangle is asked for.
        if (tintRow_ >= 0 && tintRow_ < rowCount())
            update(rowRect(tintRow_));
    });
    progress_ = new DelayedProgress(this);
    progress_->hide();
    topFade_ = new EdgeFade(true, this);
    bottomFade_ = new EdgeFade(false, this);
    jump_ = new JumpToLatestButton(this);
    connect(jump_, &QAbstractButton::clicked, this, &TranscriptViewport::jumpToLatestClicked);
    // The bar reads the height cache like everything else: rows not yet measured count with their
    // estimated heights, so the thumb may shift a little as they are measured.
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("transcriptScrollBar"));
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        // syncBar sets the bar's value itself; without this check that would come back as a jump
        // by the user.
        if (syncingBar_)
            return;
        userScrolling_.start();
        jumpTo(value);
    });
    connect(this, &TranscriptViewport::scrolled, this, &TranscriptList::syncBar);
    connect(this, &TranscriptViewport::metricsChanged, this, &TranscriptList::syncBar);
}

// Brings the bar in line with the offset and extent. It is hidden while no chat is attached or
// when less than a pixel can be scrolled.
void TranscriptList::syncBar() {
    const qreal extent = maxExtent();
    const bool shown = isAttached() && extent >= 1;
    bar_->setVisible(shown);
    if (!shown)
        return;
    // Changing the range or the value makes the bar emit valueChanged, which would jump to the
    // rounded offset and count as user scrolling. The flag falls back when the function returns.
    const QScopedValueRollback<bool> syncing(syncingBar_, true);
    // The cap keeps the conversion to int in range for a very tall chat.
    bar_->setRange(0, int(std::round(std::min<qreal>(extent, std::numeric_limits<int>::max() / 2))));
    bar_->setPageStep(std::max(1, height()));
    bar_->setSingleStep(20);
    bar_->setValue(int(std::round(offset())));
}

TranscriptList::~TranscriptList() {
    // Elements are cut off from the list before they are destroyed, so none calls back into a host
    // that is going away.
    for (Row &row : rows_)
        if (row.element)
            row.element->setHost(nullptr);
}

// Centres the column. Division rounds down, so with 101 pixels to spare and gutters above the
// minimum each side gets 50, and columnWidth gives the odd pixel to the column.
int TranscriptList::gutter() const { return std::max(kMinGutter, (width() - kColumnWidth) / 2); }

int TranscriptList::columnWidth() const { return std::max(1, width() - 2 * gutter()); }

// Drops every row and, when attached, asks the source for the new ones. The height cache is
// emptied first because syncRowCount appends estimates from its current count on.
void TranscriptList::reset(bool attached) {
    for (Row &row : rows_)
        if (row.element)
            row.element->setHost(nullptr);
    rows_.clear();
    rowOf_.clear();
    retention_.clear();
    heights_.resize(0, 0);
    anchorRow_ = 0;
    anchorDelta_ = 0;
    pressedRow_ = hoveredRow_ = selectionRow_ = -1;
    tintRow_ = -1;
    tint_ = 0;
    attached_ = attached;
    if (attached)
        syncRowCount();
    // Stays set while the list is hidden or has no height; the next resize, paint or layOutNow
    // with rows to show then opens at the end.
    opening_ = true;
    if (isVisible() && height() > 0)
        openAtEnd();
    update();
    emit metricsChanged();
}

void TranscriptList::setLoading(bool loading) {
    if (loading_ == loading)
        return;
    // Set before syncRowCount, which counts zero rows for as long as it is true.
    loading_ = loading;
    progress_->setVisible(loading);
    if (!loading) {
        // The rows arrive with the messages: the chat opens at its end now.
        syncRowCount();
        opening_ = true;
        if (height() > 0)
            openAtEnd();
    }
    update();
    emit metricsChanged();
}

// Matches the rows to the source's count, adding or dropping them at the end only. Rows that
// remain keep their elements and heights; whether their content changed is told through
// rowChanged.
void TranscriptList::syncRowCount() {
    const qsizetype count = source_ && attached_ && !loading_ ? source_->rowCount() : 0;
    if (count == qsizetype(rows_.size()))
        return;
    const qreal offsetBefore = offset();
    const qreal extentBefore = maxExtent();
    if (count < qsizetype(rows_.size())) {
        // Going from 10 rows to 7 releases rows 7 to 9. This comes before the resize, since
        // release still needs the entries to take their elements out of rowOf_.
        for (qsizetype row = count; row < qsizetype(rows_.size()); ++row)
            if (rows_[std::size_t(row)].element)
                release(row);
        rows_.resize(std::size_t(count));
        heights_.truncate(count);
        retention_.removed(count, std::numeric_limits<qsizetype>::max() / 2);
        // An anchor on a dropped row moves to the top of the last one left; the next layout pulls
        // it back if that lies beyond the end.
        if (anchorRow_ >= count) {
            anchorRow_ = std::max<qsizetype>(0, count - 1);
            anchorDelta_ = 0;
        }
    } else {
        rows_.resize(std::size_t(count));
        // New rows get only an estimated height. They are built once they come near the screen.
        for (qsizetype row = heights_.count(); row < count; ++row)
            heights_.append(source_->estimatedHeight(row));
    }
    scheduleLayout();
    afterMetricsChange(offsetBefore, extentBefore);
}

// A built row is refreshed at once. Indexes out of range are ignored, so callers may pass the
// neighbours of a changed row unchecked.
void TranscriptList::rowChanged(qsizetype row) {
    if (row < 0 || row >= qsizetype(rows_.size()))
        return;
    Row &entry = rows_[std::size_t(row)];
    if (entry.element) {
        refresh(row);
        return;
    }
    // Its old height is a better guess than the formula until it is measured again.
    entry.measured = false;
}

void TranscriptList::refreshBuiltRows() {
    // The indexes are copied out first, as refresh may remove and add entries in rowOf_ and so
    // break a loop over it.
    std::vector<qsizetype> built;
    for (const auto &[element, row] : rowOf_)
        built.push_back(row);
    for (qsizetype row : built)
        refresh(row);
}

// The row must be built. The source either keeps the element, and nothing more happens here, or
// returns a new one that takes its place.
void TranscriptList::refresh(qsizetype row) {
    Row &entry = rows_[std::size_t(row)];
    std::unique_ptr<PaintedElement> replacement = source_->refreshRow(row, *entry.element);
    if (!replacement)
        return;
    // Takes the old element out of rowOf_ and clears any press, hover or selection on the row,
    // which belonged to that element.
    release(row);
    entry.element = std::move(replacement);
    entry.element->setHost(this);
    rowOf_[entry.element.get()] = row;
    // Forces a new measurement; until then the row keeps the height of the old element.
    entry.dirty = true;
    ++built_;
    retention_.created(row);
    scheduleLayout();
}

// Derived from the anchor, so a height change above does not move what is shown. With the anchor
// row at 300 and 20 into it the offset is 320; if a row above grows by 50 it reads 370, with the
// same text at the top.
qreal TranscriptList::offset() const {
    if (rows_.empty())
        return 0;
    return heights_.offsetOf(anchorRow_) + anchorDelta_;
}

qreal TranscriptList::maxExtent() const { return std::max<qreal>(0, contentHeight() - height()); }

// Turns an offset back into an anchor: 320 inside a row that starts at 300 gives that row and a
// distance of 20. It does not clamp, so callers pass a value in range.
void TranscriptList::setAnchorAt(qreal offset) {
    if (rows_.empty()) {
        anchorRow_ = 0;
        anchorDelta_ = 0;
        return;
    }
    anchorRow_ = heights_.rowAt(offset);
    anchorDelta_ = offset - heights_.offsetOf(anchorRow_);
}

// Moves the view to the target, kept within the extent as known now, and lays out around it.
void TranscriptList::jumpTo(qreal target) {
    const qreal before = offset();
    const qreal extentBefore = maxExtent();
    setAnchorAt(std::clamp(target, minExtent(), maxExtent()));
    layOutWindow();
    // Rows measured on the way in may have moved the end: a jump to the end stays at the end.
    if (target >= extentBefore && maxExtent() != extentBefore) {
        setAnchorAt(maxExtent());
        layOutWindow();
    }
    afterMetricsChange(before, extentBefore);
    update();
}

// Takes the values from before a change and emits only what differs. The metrics signal goes
// first, so a listener to scrolled already knows the new extent.
void TranscriptList::afterMetricsChange(qreal offsetBefore, qreal extentBefore) {
    if (maxExtent() != extentBefore)
        emit metricsChanged();
    if (offset() != offsetBefore)
        emit scrolled();
}

std::optional<qreal> TranscriptList::rowOffset(int index, int round) const {
    if (!source_ || index < 0 || index >= qsizetype(rows_.size()))
        return std::nullopt;
    // Built rows answer from their measured heights, the others from their cached or estimated ones.
    const qreal top = heights_.offsetOf(index);
    // A round of 0 or less asks for the top of the row. The element may be null here, in which
    // case the source can decline and the top is used as well.
    if (round > 0)
        if (const std::optional<qreal> inRow =
                source_->roundOffset(index, rows_[std::size_t(index)].element.get(), round))
            return top + *inRow;
    return top;
}

void TranscriptList::setHighlightedMessage(std::optional<int> index) {
    if (highlighted_ == index)
        return;
    highlighted_ = index;
    tintAnimation_.stop();
    if (index) {
        // The tint moves to the new row at once, so the former row is repainted without it.
        if (tintRow_ >= 0 && tintRow_ < rowCount())
            update(rowRect(tintRow_));
        tintRow_ = *index;
        tintAnimation_.setDuration(std::max(1, AppTheme::movement(this, kHighlightOnMs)));
        // Starts from the tint shown now, so a highlight set or cleared in the middle of a fade
        // goes on without a jump. On clearing, tintRow_ is kept, as the fade out still has to
        // paint that row.
        tintAnimation_.setStartValue(tint_);
        tintAnimation_.setEndValue(kHighlightAlpha);
    } else {
        tintAnimation_.setDuration(std::max(1, AppTheme::movement(this, kHighlightOffMs)));
        tintAnimation_.setStartValue(tint_);
        tintAnimation_.setEndValue(0.0);
    }
    tintAnimation_.start();
}

void TranscriptList::setShowJumpToLatest(bool shown) { jump_->setShown(shown); }

bool TranscriptList::isMeasured(qsizetype row) const {
    return row >= 0 && row < qsizetype(rows_.size()) && rows_[std::size_t(row)].measured;
}

bool TranscriptList::isBuilt(qsizetype row) const {
    return row >= 0 && row < qsizetype(rows_.size()) && rows_[std::size_t(row)].element != nullptr;
}

PaintedElement *TranscriptList::element(qsizetype row) const {
    return isBuilt(row) ? rows_[std::size_t(row)].element.get() : nullptr;
}

// In the list's own coordinates, with the top rounded down and the height up: a row at 150 with
// offset 100.5 and height 40.2 starts at 49 and is 41 high.
QRect TranscriptList::rowRect(qsizetype row) const {
    const qreal top = heights_.offsetOf(row) - offset();
    return QRect(gutter(), int(std::floor(top)), columnWidth(), int(std::ceil(heights_.height(row))));
}

// Builds the row's element on first use. It may add to rowOf_, so it must not be called from a
// loop over that map.
PaintedElement &TranscriptList::ensureBuilt(qsizetype row) {
    Row &entry = rows_[std::size_t(row)];
    if (!entry.element) {
        entry.element = source_->buildRow(row);
        entry.element->setHost(this);
        rowOf_[entry.element.get()] = row;
        entry.dirty = true;
        ++built_;
        // The oldest-created row no longer kept is let go by the next layout, once off screen.
        if (retention_.created(row))
            scheduleLayout();
    }
    return *entry.element;
}

// Returns true when the cached height changed, which tells layOutWindow that rows below have
// moved. A row released earlier keeps its measured height, so unless it is dirty it is not built
// again just for this.
bool TranscriptList::measure(qsizetype row) {
    Row &entry = rows_[std::size_t(row)];
    if (entry.measured && !entry.dirty)
        return false;
    PaintedElement &element = ensureBuilt(row);
    const qreal height = element.heightForWidth(columnWidth());
    entry.measured = true;
    entry.dirty = false;
    ++measured_;
    const bool changed = heights_.height(row) != height;
    heights_.set(row, height);
    return changed;
}

// Destroys the row's element but leaves its cached height and measured flag, so the scroll extent
// does not change. Forgetting the pressed, hovered and selected row keeps later events away from
// an element that is gone.
void TranscriptList::release(qsizetype row) {
    Row &entry = rows_[std::size_t(row)];
    if (!entry.element)
        return;
    if (pressedRow_ == row)
        pressedRow_ = -1;
    if (hoveredRow_ == row)
        hoveredRow_ = -1;
    if (selectionRow_ == row)
        selectionRow_ = -1;
    // The pointer is the key in the map, so it is erased while the element still exists.
    rowOf_.erase(entry.element.get());
    entry.element->setHost(nullptr);
    entry.element.reset();
    retention_.disposed(row);
}

void TranscriptList::syncWidth() {
    if (width() == width_)
        return;
    // Heights measured for another width stay as estimates until their rows are measured again.
    width_ = width();
    for (Row &row : rows_)
        row.measured = false;
}

// Measures the rows from one viewport above the screen to one below it, then lets go of what lies
// outside. At height 600 and offset 3000 that covers 2400 to 4200.
void TranscriptList::layOutWindow() {
    if (!source_ || rows_.empty() || height() <= 0) {
        syncBar();
        return;
    }
    syncWidth();
    const qreal viewport = height();
    // Measuring a row above the anchor changes the offset but not what the anchor shows, so the
    // window is found again after each pass until it holds still.
    for (int pass = 0; pass < 4; ++pass) {
        const qreal top = offset() - viewport;
        const qreal bottom = offset() + 2 * viewport;
        bool changed = false;
        for (qsizetype row = heights_.rowAt(std::max<qreal>(0, top)); row < qsizetype(rows_.size()); ++row) {
            // Asked again for each row, because measuring the rows before it may have moved it.
            if (heights_.offsetOf(row) > bottom)
                break;
            changed |= measure(row);
        }
        if (!changed)
            break;
    }
    // The end cannot lie above the screen: a shrunk chat brings its end into view.
    if (offset() > maxExtent())
        setAnchorAt(maxExtent());
    // Computed again, since both the measuring and the clamp may have moved the offset.
    const qreal top = offset() - viewport;
    const qreal bottom = offset() + 2 * viewport;
    // Collected first, because release erases from the map being walked.
    std::vector<qsizetype> outside;
    for (const auto &[element, row] : rowOf_) {
        const qreal rowTop = heights_.offsetOf(row);
        if (rowTop + heights_.height(row) < top || rowTop > bottom)
            outside.push_back(row);
    }
    for (qsizetype row : outside) {
        if (retention_.kept(row) && row != selectionRow_)
            rows_[std::size_t(row)].element->unloadHeavyPart();
        else
            release(row);
    }
    placeRowWidgets();
    syncBar();
}

void TranscriptList::placeRowWidgets() {
    // Positions depend on the offset and all heights, so widgets are placed only after the window
    // has settled.
    for (const auto &[element, row] : rowOf_)
        rows_[std::size_t(row)].element->placeWidgets(this, rowRect(row).topLeft());
    // The fades, the jump button and the scroll bar stay above them.
    topFade_->raise();
    bottomFade_->raise();
    jump_->raise();
    bar_->raise();
}

void TranscriptList::openAtEnd() {
    opening_ = false;
    if (!source_ || rows_.empty())
        return;
    syncWidth();
    // Rows are measured from the end up until they fill the screen and one viewport above it, so
    // the end shows exactly and no row of the history above is laid out.
    const qreal wanted = 2 * qreal(height()) - kEndSpace;
    for (qsizetype row = qsizetype(rows_.size()) - 1; row >= 0; --row) {
        measure(row);
        if (heights_.total() - heights_.offsetOf(row) >= wanted)
            break;
    }
    setAnchorAt(maxExtent());
    // The layout may measure more rows and change the total height, so the anchor is put at the
    // end before it and once more after it.
    layOutWindow();
    setAnchorAt(maxExtent());
}

// Lays out at once for a caller that cannot wait for the timer. Unlike the timer's layout it sends
// no signals.
void TranscriptList::layOutNow() {
    if (opening_ && height() > 0)
        openAtEnd();
    layOutWindow();
}

void TranscriptList::scheduleLayout() {
    if (!layoutTimer_.isActive())
        layoutTimer_.start();
}

// An element not in the map is ignored, which covers one that calls while it is being attached or
// after its release.
void TranscriptList::elementNeedsRepaint(PaintedElement &element) {
    const auto found = rowOf_.find(&element);
    if (found != rowOf_.end())
        update(rowRect(found->second).intersected(rect()));
}

// Only marks the row and schedules; several elements changing in one event share a single layout.
void TranscriptList::elementNeedsLayout(PaintedElement &element) {
    const auto found = rowOf_.find(&element);
    if (found == rowOf_.end())
        return;
    rows_[std::size_t(found->second)].dirty = true;
    scheduleLayout();
}

void TranscriptList::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const ThemeData &theme = AppTheme::current();
    painter.fillRect(event->rect(), theme.scheme().surface);
    if (!isAttached() || rows_.empty())
        return;
    if (opening_)
        openAtEnd();
    // A layout still pending is done now, so the frame is not painted with old heights. The timer
    // is stopped to avoid doing the work twice.
    if (layoutTimer_.isActive()) {
        layoutTimer_.stop();
        const qreal offsetBefore = offset();
        const qreal extentBefore = maxExtent();
        layOutWindow();
        afterMetricsChange(offsetBefore, extentBefore);
    }
    const qreal top = offset();
    const QRect clip = event->rect();
    for (qsizetype row = heights_.rowAt(top + clip.top()); row < qsizetype(rows_.size()); ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > clip.bottom())
            break;
        if (rect.bottom() < clip.top())
            continue;
        if (row == tintRow_ && tint_ > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            AppTheme::paintContinuous(painter, QRectF(rect).adjusted(-8, 4, 8, 0), 12,
                                      withAlpha(theme.scheme().primary, tint_));
        }
        measure(row);
        // A row can have a known height and yet no element, as after a release, so it is built
        // here before it is painted.
        PaintedElement &element = ensureBuilt(row);
        painter.save();
        painter.translate(rect.topLeft());
        // Limits the element to its own rectangle and the exposed area, both in row coordinates.
        // For a row at y 200 and an exposed area from y 250, painting starts at 50.
        painter.setClipRect(
            QRect(QPoint(0, 0), QSize(rect.width(), rect.height())).intersected(clip.translated(-rect.topLeft())));
        element.paint(painter, clip.translated(-rect.topLeft()).intersected(QRect(QPoint(0, 0), rect.size())));
        painter.restore();
    }
}

void TranscriptList::resizeEvent(QResizeEvent *event) {
    TranscriptViewport::resizeEvent(event);
    placeOverlays();
    const qreal extentBefore = maxExtent();
    const qreal offsetBefore = offset();
    // A list that was reset without a size opens at its end on the first resize that gives it a
    // height; later ones keep the anchor.
    if (opening_ && height() > 0)
        openAtEnd();
    else
        layOutWindow();
    afterMetricsChange(offsetBefore, extentBefore);
    // Sent even when the extent is the same, because the height of the viewport may have changed.
    emit metricsChanged();
}

void TranscriptList::placeOverlays() {
    progress_->adjustSize();
    progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
    topFade_->setGeometry(0, 0, width(), topFade_->height());
    bottomFade_->setGeometry(0, height() - bottomFade_->height(), width(), bottomFade_->height());
    jump_->move((width() - jump_->width()) / 2, height() - kJumpButtonMargin - jump_->height() + 8);
    topFade_->raise();
    bottomFade_->raise();
    jump_->raise();
    const int barWidth = bar_->sizeHint().width();
    bar_->setGeometry(width() - barWidth, 0, barWidth, height());
    bar_->raise();
}

void TranscriptList::wheelEvent(QWheelEvent *event) {
    // The row under the pointer scrolls a part of its own first (code sideways, a box of output),
    // unless the list itself is being turned: a turn that scrolls the chat goes on scrolling the
    // chat when a box slides under the pointer.
    if (!userScrolling_.isActive()) {
        QPoint local;
        const qsizetype row = rowAtPoint(event->position().toPoint(), &local);
        if (row >= 0 && element(row)->wheel(*event, local)) {
            event->accept();
            return;
        }
    }
    // Turning up gives a positive delta and lowers the offset: from 500, a delta of 60 leads to
    // 440. A purely sideways turn has no y part and is left alone.
    const qreal delta = wheelPixels(*event).y();
    if (delta == 0)
        return;
    userScrolling_.start();
    jumpTo(offset() - delta);
    event->accept();
}

// Returns -1 for the gutters, the space past the last row and rows not built. A result of 0 or
// more therefore has an element, which callers use without checking.
qsizetype TranscriptList::rowAtPoint(QPoint point, QPoint *inRow) const {
    if (rows_.empty())
        return -1;
    const qsizetype row = heights_.rowAt(offset() + point.y());
    const QRect rect = rowRect(row);
    if (!rect.contains(point) || !isBuilt(row))
        return -1;
    if (inRow)
        *inRow = point - rect.topLeft();
    return row;
}

std::optional<TextAtPoint> TranscriptList::textAt(QPoint point) {
    const qsizetype row = rowAtPoint(point);
    if (row < 0)
        return std::nullopt;
    return textAtPart(*element(row), point, rowRect(row).topLeft());
}

void TranscriptList::mousePressEvent(QMouseEvent *event) {
    QPoint local;
    const qsizetype row = rowAtPoint(event->position().toPoint(), &local);
    // A press anywhere else clears the former selection, so one row at a time holds it.
    // selectionRow_ moves only when the element reports that it took the press.
    if (selectionRow_ >= 0 && selectionRow_ != row && isBuilt(selectionRow_))
        element(selectionRow_)->clearSelection();
    pressedRow_ = row;
    if (row >= 0 && element(row)->mousePress(*event, local))
        selectionRow_ = row;
}

void TranscriptList::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    // While the button is down the pressed row gets all moves, even outside its rectangle, so a
    // drag can go on past its edge. With the row at y 100 and the pointer at 80, it receives -20.
    if (pressedRow_ >= 0 && isBuilt(pressedRow_)) {
        element(pressedRow_)->mouseMove(*event, point - rowRect(pressedRow_).topLeft());
        return;
    }
    QPoint local;
    const qsizetype row = rowAtPoint(point, &local);
    // isBuilt also answers false for -1 and for a row that has gone, so no other check is needed
    // before telling it that the pointer left.
    if (row != hoveredRow_ && isBuilt(hoveredRow_))
        element(hoveredRow_)->mouseLeave();
    hoveredRow_ = row;
    std::optional<Qt::CursorShape> shape;
    if (row >= 0) {
        element(row)->mouseMove(*event, local);
        shape = element(row)->cursorAt(local);
    }
    if (shape)
        setCursor(*shape);
    else
        unsetCursor();
}

void TranscriptList::mouseReleaseEvent(QMouseEvent *event) {
    // Cleared before the element handles the release, so moves that follow count as hovering
    // again. The row may have been released during the press, hence the check.
    const qsizetype row = std::exchange(pressedRow_, -1);
    if (row >= 0 && isBuilt(row))
        element(row)->mouseRelease(*event, event->position().toPoint() - rowRect(row).topLeft());
}

void TranscriptList::mouseDoubleClickEvent(QMouseEvent *event) {
    QPoint local;
    const qsizetype row = rowAtPoint(event->position().toPoint(), &local);
    if (row >= 0 && element(row)->mouseDoubleClick(*event, local))
        selectionRow_ = row;
}

void TranscriptList::leaveEvent(QEvent *event) {
    if (isBuilt(hoveredRow_))
        element(hoveredRow_)->mouseLeave();
    hoveredRow_ = -1;
    TranscriptViewport::leaveEvent(event);
}

void TranscriptList::keyPressEvent(QKeyEvent *event) {
    // Without selected text the key goes on to the base class.
    if (event->matches(QKeySequence::Copy) && isBuilt(selectionRow_)) {
        const QString text = element(selectionRow_)->selectedText();
        if (!text.isEmpty()) {
            QApplication::clipboard()->setText(text);
            return;
        }
    }
    TranscriptViewport::keyPressEvent(event);
}

void TranscriptList::contextMenuEvent(QContextMenuEvent *event) {
    // Selected text, of a reply or a user's message, is copied or quoted into the message box.
    const QString text = isBuilt(selectionRow_) ? element(selectionRow_)->selectedText() : QString();
    if (text.isEmpty()) {
        TranscriptViewport::contextMenuEvent(event);
        return;
    }
    // popup returns at once, so the copy action holds its own copy of the text and does not depend
    // on the selection still being there.
    QMenu *menu = quotingSelectionMenu(this, text, [text] { QApplication::clipboard()->setText(text); }, {});
    menu->popup(event->globalPos());
    event->accept();
}

bool TranscriptList::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QPoint local;
        const qsizetype row = rowAtPoint(help->pos(), &local);
        const QString tip = row >= 0 ? element(row)->toolTipAt(local) : QString();
        // An empty tip hides the one shown for the row the pointer came from. The event counts as
        // handled either way.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return TranscriptViewport::event(event);
}

void TranscriptList::changeEvent(QEvent *event) {
    TranscriptViewport::changeEvent(event);
    // Colours are read from the theme while painting, so a repaint is enough to pick up a new one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

}  // namespace pelto
