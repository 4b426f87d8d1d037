/*
 * Paints a "now" row and under it one row for each restore point, and finds what the pointer is on
 * by computing rectangles instead of using child widgets. setPoints rebuilds the rows; what must
 * survive a rebuild, such as an open file list or the restored mark, lives in kept_ under a key
 * for the point. Painting starts an asynchronous check of the visible rows against the files on
 * disk, and a changed answer paints again. Painting, hit testing and tooltips all read the row
 * tops from sumHeights, which must run after anything that alters a row's height.
 */
#include "features/chat/ui/history/history_list.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "agent/tools/line_diff.h"
#include "agent/tools/project_listing.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/chat/ui/transcript/changed_files_view.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "features/git/diff_colors.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kHistoryPadRight = 12;
constexpr int kHistoryGap = 8;
constexpr int kHistoryButtonHeight = 28;
constexpr int kHistoryToggle = 22;
constexpr int kHistoryFileListBelow = 8;
constexpr qreal kHistoryRailWidth = 1.5;

// Identifies a point across calls of setPoints. The space keeps numbers apart: message 1 round 12
// gives "1 12", message 11 round 2 gives "11 2".
QString pointKey(const RestorePoint &point) {
    return QString::number(point.messageIndex) + u' ' + QString::number(point.round);
}

// Trimming comes first, so a prompt that begins with blank lines still yields its first line with
// text.
QString promptFirstLine(const QString &text) { return text.trimmed().section(u'\n', 0, 0); }

QFont pointTitleFont() { return AppTheme::current().text(TextRole::bodyMedium).font; }
QFont pointDetailFont() { return AppTheme::current().text(TextRole::bodySmall).font; }

// Made anew wherever its size, tooltip or picture is needed. Its action is empty because
// mouseReleaseEvent handles the click.
PaintedButton pointRestoreButton(const RestorePoint &point, bool enabled) {
    const RestoreTexts texts = RestoreTexts::current();
    PaintedButton button;
    button.glyph = AppIcons::restore;
    button.iconSize = 16;
    button.label = texts.restore();
    button.toolTip = point.checkpoint() ? texts.restoreCheckpointTip() : texts.restoreBeforeMessageTip();
    button.font = AppTheme::current().text(TextRole::labelLarge).font;
    button.color = AppTheme::current().scheme().primary;
    button.enabled = enabled;
    button.action = [] {};
    return button;
}

// Takes everything by value, since the coroutine outlives the call that started it. The shared
// flag is read after the wait, because the list may have been destroyed by then and apply would
// reach into it.
QCoro::Task<void> readPointFiles(std::shared_ptr<bool> alive, std::vector<FileSnapshot> snapshots,
                                 std::function<void(bool)> apply) {
    QCoro::Task<bool> checking = filesAreAsIn(std::move(snapshots));
    const bool answer = co_await checking;
    if (*alive)
        apply(answer);
}

}  // namespace

HistoryList::HistoryList(FilesRestored *filesRestored, QWidget *parent)
    : QAbstractScrollArea(parent), filesRestored_(filesRestored) {
    setObjectName(QStringLiteral("historyList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and hovering and tooltips would
    // not work.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    toolTipTimer_.setSingleShot(true);
    toolTipTimer_.setInterval(kToolTipDelayMs);
    connect(&toolTipTimer_, &QTimer::timeout, this, [this] {
        const QString text = toolTipAt(toolTipAt_);
        if (!text.isEmpty())
            QToolTip::showText(viewport()->mapToGlobal(toolTipAt_), text, viewport());
    });
    // Rows are placed from the scroll value at paint time, so each change of it needs a full
    // repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    if (filesRestored_)
        connect(filesRestored_, &FilesRestored::changed, this, [this] {
            // Only marks the rows; the repaint checks those in view, and the others are checked
            // once they are scrolled to.
            for (Kept &kept : kept_)
                kept.stale = true;
            viewport()->update();
        });
}

// Tells checks still in flight that their callback must not run.
HistoryList::~HistoryList() { *alive_ = false; }

void HistoryList::setActions(PointAction onRestore, PointAction onTap) {
    onRestore_ = std::move(onRestore);
    onTap_ = std::move(onTap);
    // Whether a hovered row is filled depends on the tap action, so new actions can change the
    // picture.
    viewport()->update();
}

// The points are shown in reverse, so the last one given becomes the row right below "now". Rows
// are built afresh, which also drops their cached snapshots, as those belong to the old messages.
void HistoryList::setPoints(std::vector<RestorePoint> points, MessageList messages, bool busy,
                            std::optional<QString> folder) {
    std::reverse(points.begin(), points.end());
    points_ = std::move(points);
    messages_ = std::move(messages);
    busy_ = busy;
    folder_ = std::move(folder);
    rows_.clear();
    QHash<QString, Kept> kept;
    for (const RestorePoint &point : points_) {
        Row row;
        row.key = pointKey(point);
        for (const ChangedFile &file : point.files) {
            const tools::DiffCounts counts = changedFileCounts(file);
            row.counts.push_back(counts);
            row.totals.added += counts.added;
            row.totals.removed += counts.removed;
        }
        // Carries over what is known about a point that is still there; a new point gets the
        // defaults, and points that are gone drop out with the old map.
        kept.insert(row.key, kept_.value(row.key));
        rows_.push_back(std::move(row));
    }
    kept_ = std::move(kept);
    sumHeights();
    viewport()->update();
}

const RestorePoint &HistoryList::point(qsizetype row) const { return points_[std::size_t(row)]; }

QString HistoryList::titleOf(qsizetype row) const {
    const RestorePoint &at = point(row);
    const RestoreTexts texts = RestoreTexts::current();
    return at.checkpoint() ? texts.checkpoint() : texts.beforePrompt(promptFirstLine(at.prompt));
}

// A single file is named by its path relative to the folder; for any other number the count is
// shown.
QString HistoryList::detailOf(qsizetype row) const {
    const RestorePoint &at = point(row);
    if (at.files.size() == 1)
        return tools::pathRelativeTo(folder_, at.files.front().path);
    return RestoreTexts::current().filesChanged(int(at.files.size()));
}

bool HistoryList::isRestored(qsizetype row) const { return kept_.value(rows_[std::size_t(row)].key).restored; }

bool HistoryList::filesShown(qsizetype row) const { return kept_.value(rows_[std::size_t(row)].key).showFiles; }

// The head alone when closed. Open with three files it is kHead plus three times kFileLine plus 8
// pixels below the list.
int HistoryList::rowHeight(qsizetype row) const {
    const bool open = kept_.value(rows_[std::size_t(row)].key).showFiles;
    return kHead + (open ? int(point(row).files.size()) * kFileLine + kHistoryFileListBelow : 0);
}

// Fills tops_ with the top of each row in content coordinates, before scrolling. It has one entry
// more than there are rows: the last is the bottom of the last row, which rowAtY uses as its end.
void HistoryList::sumHeights() {
    tops_.assign(rows_.size() + 1, 0);
    int y = kRoom + kNowHeight;
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i) {
        tops_[std::size_t(i)] = y;
        y += rowHeight(i);
    }
    tops_.back() = y;
    syncBar();
}

// The range is what does not fit: content of 1000 pixels in a viewport of 400 scrolls from 0 to
// 600, and shorter content gives 0. It depends on the viewport's height, so a resize needs it too.
void HistoryList::syncBar() {
    const int content = tops_.empty() ? 0 : tops_.back() + kRoom;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

// In viewport coordinates, so it is negative for a row that starts above the visible part.
int HistoryList::rowTop(qsizetype row) const { return tops_[std::size_t(row)] - verticalScrollBar()->value(); }

QRect HistoryList::rowRect(qsizetype row) const {
    if (row < 0 || row >= pointCount())
        return {};
    return QRect(0, rowTop(row), viewport()->width(), rowHeight(row));
}

// Empty for a restored row, which shows a mark instead of the button; callers rely on that, as an
// empty rectangle contains no point.
QRect HistoryList::restoreRect(qsizetype row) const {
    const bool restored = isRestored(row);
    if (restored)
        return {};
    const QSize size = pointRestoreButton(point(row), true).naturalSize();
    // The 6 pixels move the button into the right padding of 12, so that its edge ends 6 pixels
    // from the viewport's.
    return QRect(viewport()->width() - kHistoryPadRight - size.width() + 6,
                 rowTop(row) + (kHead - kHistoryButtonHeight) / 2, size.width(), kHistoryButtonHeight);
}

// The toggle follows the detail text and the counts, so its place depends on how wide those are.
// paintPoint takes the width of the detail text back from this rectangle, so a change to the sum
// here needs the same change there.
QRect HistoryList::toggleRect(qsizetype row) const {
    const Row &shown = rows_[std::size_t(row)];
    const QFont font = point(row).files.size() == 1 ? toolCallMonoFont(12) : pointDetailFont();
    int textRight = viewport()->width() - kHistoryPadRight;
    if (const QRect restore = restoreRect(row); !restore.isEmpty())
        textRight = restore.left() - kHistoryGap;
    else
        textRight -=
            QFontMetrics(pointTitleFont()).horizontalAdvance(RestoreTexts::current().restored()) + 22 + kHistoryGap;
    // What is left for the detail text after the counts, the toggle and two gaps. In a narrow list
    // this can fall below zero, which is why the next step allows at least 24 pixels.
    const int room = textRight - kRail - diffCountsWidth(shown.totals) - kHistoryToggle - 2 * kHistoryGap;
    // A pixel or two of slack: the advance is rounded, and eliding to the exact width cuts the text.
    const int detail = std::min(QFontMetrics(font).horizontalAdvance(detailOf(row)) + 2, std::max(24, room));
    const int left = kRail + detail + kHistoryGap + diffCountsWidth(shown.totals) + 4;
    // The detail line is 20 pixels high and starts 30 below the row's top; centring the toggle of
    // 22 on it puts the toggle at 29.
    return QRect(left, rowTop(row) + 30 + (20 - kHistoryToggle) / 2, kHistoryToggle, kHistoryToggle);
}

// Where the rail runs within a row, from its top: through the whole height, but on the last row
// only to the middle of the head, as nothing follows.
std::pair<qreal, qreal> HistoryList::railSpan(qsizetype row) const {
    const int height = rowHeight(row);
    const qreal middle = std::min(height, kRail) / 2.0;
    const bool last = row == pointCount() - 1;
    return {0, last ? middle : qreal(height)};
}

// Finds the first top beyond the position and takes the row before it. With tops 50, 110 and an
// end of 170, position 110 gives row 1, 49 gives -1 for the space above the rows, and 170 gives -1
// for the space below.
qsizetype HistoryList::rowAtY(int y) const {
    const int content = y + verticalScrollBar()->value();
    const auto found = std::upper_bound(tops_.begin(), tops_.end() - 1, content);
    const qsizetype row = qsizetype(found - tops_.begin()) - 1;
    if (row < 0 || row >= pointCount() || content >= tops_.back())
        return -1;
    return row;
}

// Made on first use and cached until setPoints rebuilds the rows. The cache is an optional, so an
// empty result counts as made too. While busy the messages are not looked at and the list is
// empty.
const std::vector<FileSnapshot> &HistoryList::snapshotsOf(qsizetype row) {
    Row &shown = rows_[std::size_t(row)];
    if (!shown.snapshots) {
        const RestorePoint &at = point(row);
        shown.snapshots =
            busy_ ? std::vector<FileSnapshot>() : FileSnapshot::since(messages_, at.messageIndex, at.round);
        ++snapshotsMade_;
    }
    return *shown.snapshots;
}

// Starts a check unless the last one was about the same snapshots and no restore has happened
// since. It is called on every paint, so this early return is what keeps the repaint after an
// answer from starting another check.
void HistoryList::ensureChecked(qsizetype row) {
    const QString key = rows_[std::size_t(row)].key;
    const std::vector<FileSnapshot> &snapshots = snapshotsOf(row);
    Kept &kept = kept_[key];
    if (!kept.stale && kept.checked && sameSnapshots(*kept.checked, snapshots))
        return;
    // Noted before the reading starts, because the callback compares its snapshots with these.
    kept.stale = false;
    kept.checked = snapshots;
    ++checksStarted_;
    // The task goes on after this local handle is gone. The callback finds its entry by key and
    // not by row, since setPoints may have moved or removed the row in the meantime.
    QCoro::Task<void> reading = readPointFiles(alive_, snapshots, [this, key, snapshots](bool restored) {
        ++checksAnswered_;
        const auto found = kept_.find(key);
        // An answer about snapshots the row no longer has is dropped; the newer check answers.
        if (found == kept_.end() || !found->checked || !sameSnapshots(*found->checked, snapshots) ||
            found->restored == restored)
            return;
        found->restored = restored;
        viewport()->update();
    });
    Q_UNUSED(reading);
}

void HistoryList::checkShownRows() {
    if (rows_.empty())
        return;
    // rowAtY gives -1 while the "now" row is at the top of the viewport, and the first point is
    // then the place to start.
    const qsizetype first = std::max<qsizetype>(0, rowAtY(0));
    for (qsizetype row = first; row < pointCount() && rowTop(row) < viewport()->height(); ++row)
        ensureChecked(row);
}

void HistoryList::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int offset = verticalScrollBar()->value();
    paintNow(painter, kRoom - offset);
    // Checking from here covers rows that come into view by scrolling, resizing or opening a list,
    // without a trigger for each.
    checkShownRows();
    const qsizetype first = std::max<qsizetype>(0, rowAtY(0));
    for (qsizetype row = first; row < pointCount() && rowTop(row) < viewport()->height(); ++row)
        paintPoint(painter, row, rowTop(row));
}

// Draws the part of the line that belongs to one row: from its top or its middle, to its bottom or
// its middle. With neither end asked for the span is empty and nothing is drawn, as for "now"
// without points.
void HistoryList::paintRail(QPainter &painter, int top, int height, bool fromTop, bool toBottom) {
    const qreal middle = std::min(height, kRail) / 2.0;
    const qreal from = fromTop ? 0 : middle;
    const qreal to = toBottom ? height : middle;
    if (to <= from)
        return;
    painter.fillRect(QRectF(kRail / 2.0 - kHistoryRailWidth / 2, top + from, kHistoryRailWidth, to - from),
                     AppTheme::current().scheme().outlineVariant);
}

void HistoryList::paintNow(QPainter &painter, int top) {
    if (top + kNowHeight < 0)
        return;
    const AppColorScheme &scheme = AppTheme::current().scheme();
    paintRail(painter, top, kNowHeight, false, !rows_.empty());
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primary);
    painter.drawEllipse(QPointF(kRail / 2.0, top + kNowHeight / 2.0), 5, 5);
    painter.setFont(AppTheme::current().text(TextRole::labelLarge).font);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRect(kRail, top, viewport()->width() - kRail - kHistoryPadRight, kNowHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, RestoreTexts::current().now());
}

// Lays the row out from right to left: the button or the restored mark fixes where the title must
// end, and toggleRect fixes the width of the detail text.
void HistoryList::paintPoint(QPainter &painter, qsizetype row, int top) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const RestoreTexts texts = RestoreTexts::current();
    const RestorePoint &at = point(row);
    const Row &shown = rows_[std::size_t(row)];
    const Kept kept = kept_.value(shown.key);
    const int height = rowHeight(row);
    const int width = viewport()->width();
    if (hovered_ == row && onTap_)
        painter.fillRect(QRect(0, top, width, height), theme.interaction().hover);
    paintRail(painter, top, height, true, row != pointCount() - 1);
    // A point before a message gets the larger dot, a checkpoint inside a reply the smaller one.
    const qreal dot = at.checkpoint() ? 7 : 11;
    QPen outline(scheme.outline, 1.5);
    painter.setPen(outline);
    painter.setBrush(scheme.surface);
    painter.drawEllipse(QPointF(kRail / 2.0, top + kHead / 2.0), dot / 2, dot / 2);

    // The end of the head: the restore button, or the mark that the files are as at this point.
    int textRight = width - kHistoryPadRight;
    if (kept.restored) {
        const QFont font = theme.text(TextRole::labelLarge).font;
        const int textWidth = QFontMetrics(font).horizontalAdvance(texts.restored());
        painter.setFont(font);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(textRight - textWidth, top, textWidth, kHead), Qt::AlignVCenter | Qt::AlignRight,
                         texts.restored());
        AppIcons::paint(painter, QRectF(textRight - textWidth - 22, top + (kHead - 16) / 2.0, 16, 16), AppIcons::check,
                        scheme.onSurfaceVariant);
        textRight -= textWidth + 22 + kHistoryGap;
    } else {
        PaintedButton button = pointRestoreButton(at, canRestore());
        const QRect rect = restoreRect(row);
        button.setRect(rect);
        // The button is a new object on each paint, so it has to be told again that the pointer is
        // on it.
        if (hovered_ == row && hoveredPart_ == Part::restore)
            button.hover(rect.center());
        button.paint(painter);
        textRight = rect.left() - kHistoryGap;
    }

    const QFont title = pointTitleFont();
    painter.setFont(title);
    painter.setPen(at.checkpoint() ? scheme.onSurfaceVariant : scheme.onSurface);
    painter.drawText(QRect(kRail, top + 8, textRight - kRail, 20), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(title).elidedText(titleOf(row), Qt::ElideRight, textRight - kRail));

    const bool single = at.files.size() == 1;
    const QFont detail = single ? toolCallMonoFont(12) : pointDetailFont();
    const QRect toggle = toggleRect(row);
    // Undoes the sum in toggleRect: the toggle's left edge less 4, the counts, the gap and the
    // rail leaves the detail width chosen there.
    const int detailWidth = toggle.left() - 4 - diffCountsWidth(shown.totals) - kHistoryGap - kRail;
    painter.setFont(detail);
    painter.setPen(scheme.onSurfaceVariant);
    // Elided in the middle, so that a long path keeps its beginning and its file name.
    painter.drawText(QRect(kRail, top + 30, detailWidth, 20), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(detail).elidedText(detailOf(row), Qt::ElideMiddle, detailWidth));
    paintDiffCounts(painter, shown.totals, kRail + detailWidth + kHistoryGap, top + 40);
    if (hovered_ == row && hoveredPart_ == Part::toggle)
        AppTheme::paintContinuous(painter, toggle, 6, theme.interaction().hover);
    AppIcons::paint(painter, QRectF(toggle).adjusted(4, 4, -4, -4),
                    kept.showFiles ? AppIcons::chevronUp : AppIcons::chevronDown, scheme.onSurfaceVariant);

    if (!kept.showFiles)
        return;
    const QFont mono = toolCallMonoFont(12);
    const QFont small = theme.text(TextRole::labelSmall).font;
    for (std::size_t i = 0; i < at.files.size(); ++i) {
        const ChangedFile &file = at.files[i];
        const int y = top + kHead + int(i) * kFileLine;
        const QString label = texts.newFile();
        // The label for a new file takes its room from the path first, so a long path is shortened
        // and does not push the label or the counts out of the row.
        const int newWidth = file.created ? QFontMetrics(small).horizontalAdvance(label) + kHistoryGap : 0;
        const int room = width - kHistoryPadRight - kRail - newWidth - diffCountsWidth(shown.counts[i]) - kHistoryGap;
        const QString path =
            QFontMetrics(mono).elidedText(tools::pathRelativeTo(folder_, file.path), Qt::ElideMiddle, room);
        painter.setFont(mono);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRect(kRail, y, room, kFileLine), Qt::AlignVCenter | Qt::AlignLeft, path);
        int x = kRail + QFontMetrics(mono).horizontalAdvance(path) + kHistoryGap;
        if (file.created) {
            painter.setFont(small);
            painter.setPen(scheme.primary);
            painter.drawText(QRect(x, y, newWidth, kFileLine), Qt::AlignVCenter | Qt::AlignLeft, label);
            x += newWidth;
        }
        paintDiffCounts(painter, shown.counts[i], x, y + kFileLine / 2);
    }
}

// The scroll range and page step depend on the viewport's height; the row heights do not change
// with its size.
void HistoryList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    syncBar();
}

// Remembers the row and part that were pressed, and the release decides whether it was a click.
// Buttons other than the left one leave -1, which the release ignores.
void HistoryList::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton ? rowAtY(event->position().toPoint().y()) : -1;
    pressedPart_ = Part::none;
    if (pressed_ < 0)
        return;
    const QPoint at = event->position().toPoint();
    // A press on the button while restoring is not possible counts as nothing, so it does not fall
    // through to a tap on the row.
    if (restoreRect(pressed_).contains(at))
        pressedPart_ = canRestore() ? Part::restore : Part::none;
    else if (toggleRect(pressed_).contains(at))
        pressedPart_ = Part::toggle;
    else
        pressedPart_ = Part::row;
}

void HistoryList::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    const qsizetype row = rowAtY(at.y());
    Part part = Part::none;
    if (row >= 0)
        part = restoreRect(row).contains(at) ? Part::restore : toggleRect(row).contains(at) ? Part::toggle : Part::row;
    if (row != hovered_ || part != hoveredPart_) {
        hovered_ = row;
        hoveredPart_ = part;
        viewport()->update();
    }
    viewport()->setCursor(row >= 0 && (part != Part::row || onTap_) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Compares texts rather than positions, so a tooltip stays while the pointer moves within the
    // same part and goes when another text applies.
    if (toolTipAt(at) != toolTipAt(toolTipAt_))
        QToolTip::hideText();
    toolTipAt_ = at;
    // Started again on each move, so a tooltip shows only after the pointer has rested for the
    // whole delay.
    toolTipTimer_.start();
}

// Acts only when the button is released on the row it was pressed on. The pressed state is cleared
// first, so every way out leaves none behind.
void HistoryList::mouseReleaseEvent(QMouseEvent *event) {
    const qsizetype row = std::exchange(pressed_, -1);
    const Part part = std::exchange(pressedPart_, Part::none);
    if (row < 0 || row != rowAtY(event->position().toPoint().y()))
        return;
    const QPoint at = event->position().toPoint();
    // A copy, because the action may call setPoints, which would destroy the point a reference
    // leads to.
    const RestorePoint chosen = point(row);
    if (part == Part::restore && restoreRect(row).contains(at)) {
        if (onRestore_)
            onRestore_(chosen);
        return;
    }
    // Without a tap action, a click on the row itself opens and closes its file list as the toggle
    // does.
    if (part == Part::toggle || (part == Part::row && !onTap_)) {
        Kept &kept = kept_[rows_[std::size_t(row)].key];
        kept.showFiles = !kept.showFiles;
        // Opening a list moves all rows below it and changes the scroll range.
        sumHeights();
        viewport()->update();
        return;
    }
    if (part == Part::row && onTap_)
        onTap_(chosen);
}

void HistoryList::leaveEvent(QEvent *event) {
    QAbstractScrollArea::leaveEvent(event);
    hovered_ = -1;
    hoveredPart_ = Part::none;
    // Otherwise a tooltip could still appear after the pointer has left.
    toolTipTimer_.stop();
    viewport()->update();
}

bool HistoryList::viewportEvent(QEvent *event) {
    // Tooltips wait longer than the style's own, so a pointer passing over the rows shows none.
    if (event->type() == QEvent::ToolTip)
        return true;
    if (event->type() == QEvent::Leave) {
        hovered_ = -1;
        toolTipTimer_.stop();
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Uses the same rectangles as the clicks, then the height within the row: above 30 is the title,
// from there to kHead the detail line, and below it the open file list. Empty text means no
// tooltip.
QString HistoryList::toolTipAt(QPoint point) const {
    const qsizetype row = rowAtY(point.y());
    if (row < 0)
        return {};
    const RestorePoint &at = this->point(row);
    const int top = rowTop(row);
    if (const QRect restore = restoreRect(row); restore.contains(point))
        return pointRestoreButton(at, true).toolTip;
    if (toggleRect(row).contains(point)) {
        const RestoreTexts texts = RestoreTexts::current();
        return filesShown(row) ? texts.hideFiles() : texts.showFiles();
    }
    const int y = point.y() - top;
    // Gives the prompt's first line unshortened, as the painted title may be elided; a
    // checkpoint's title holds no prompt.
    if (y < 30 && point.x() >= kRail)
        return at.checkpoint() ? QString() : promptFirstLine(at.prompt);
    if (y < kHead && point.x() >= kRail && at.files.size() == 1)
        return at.files.front().path;
    if (y >= kHead && point.x() >= kRail) {
        // At two file lines below the head this gives 2, the third file. The range check covers
        // the strip of 8 pixels under the last file.
        const qsizetype line = (y - kHead) / kFileLine;
        if (line >= 0 && line < qsizetype(at.files.size()))
            return at.files[std::size_t(line)].path;
    }
    return {};
}

}  // namespace pelto
