/*
 * Lists the files a reply changed as a card: a header with the totals and the restore action, a
 * row per file that opens to its diffs, and a footer that shows more or fewer rows. update takes
 * new inputs and asks for a layout. heightForWidth then works out the geometry that painting and
 * the pointer handlers read, so it must run before them. What the user opened and scrolled is kept
 * by file path, so it outlives a new set of inputs. Separately, a check of the disk decides
 * whether the header shows the restore button or the restored mark.
 */
#include "features/chat/ui/transcript/changed_files_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <utility>

#include "agent/tools/project_listing.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/git/diff_colors.h"
#include "features/git/diff_view.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_scroller.h"

namespace pelto {

namespace {

// Sizes in pixels, shared by layout, painting and hit tests. The margin lies above and below the
// card's frame, and the frame's border takes one more pixel on each side.
constexpr int kFilesMargin = 8;
constexpr int kFilesRadius = 12;
constexpr int kFilesPadX = 12;
constexpr int kFilesHeader = 48;
constexpr int kFilesTrailing = 32;
constexpr int kFilesRow = 36;
constexpr int kFilesIcon = 16;
constexpr int kFilesGap = 8;
constexpr int kFilesChevron = 18;
constexpr int kFilesLayoutButton = 28;
constexpr int kFilesFooter = 36;
constexpr int kFilesDiffInset = 12;
constexpr int kFilesDiffBelow = 8;
constexpr int kFilesDiffSpacing = 8;
constexpr int kFilesScrollBar = 6;
constexpr char16_t kFilesChangesGlyph = 0xE022;

QFont filesTitleFont() { return AppTheme::current().text(TextRole::labelLarge).font; }
QFont filesSmallFont() { return AppTheme::current().text(TextRole::labelSmall).font; }

// A free coroutine whose parameters are held by value, so they last across the wait. The context
// is a member of the view, so a null pointer after the wait means the view is gone and the answer
// must not be applied.
QCoro::Task<void> checkFilesOnDisk(QPointer<QObject> context, QCoro::Task<bool> checking,
                                   std::function<void(bool)> apply) {
    const bool answer = co_await checking;
    if (context)
        apply(answer);
}

}  // namespace

// `middle` is the vertical centre of the badge, not its top.
void paintDiffCounts(QPainter &painter, const tools::DiffCounts &counts, int left, int middle) {
    const DiffCountsBadge badge(counts.added, counts.removed);
    painter.save();
    painter.translate(left, middle - badge.size().height() / 2);
    badge.paint(painter);
    painter.restore();
}

int diffCountsWidth(const tools::DiffCounts &counts) {
    return DiffCountsBadge(counts.added, counts.removed).size().width();
}

// Adds up a file's diffs. For a file the reply created, lines that were added and later removed
// again cancel out: diffs of +10 -0 and +3 -2 sum to 13 and 2, and show as 11 added, 0 removed.
tools::DiffCounts changedFileCounts(const ChangedFile &file) {
    tools::DiffCounts sum;
    for (const QString &diff : file.diffs) {
        const tools::DiffCounts one = tools::diffStats(diff);
        sum.added += one.added;
        sum.removed += one.removed;
    }
    if (file.created)
        return {sum.added - sum.removed, 0};
    return sum;
}

ChangedFilesView::ChangedFilesView(ChangedFilesViewInputs inputs) {
    // Read before the inputs are moved away. It tells whether `update` will already find a
    // difference from the empty starting inputs and run the check itself, which saves a second
    // one.
    const bool asked = bool(inputs.onRestoreFiles) || !inputs.snapshots.empty();
    update(std::move(inputs));
    // The first inputs always ask the disk, whatever `update` compared them with.
    if (!asked)
        checkRestored();
}

ChangedFilesView::~ChangedFilesView() = default;

void ChangedFilesView::update(ChangedFilesViewInputs inputs) {
    // Must come before inputs_ is overwritten. Two std::function values cannot be compared, so
    // only the presence of a restore action counts as a change.
    const bool recheck = !sameSnapshots(inputs.snapshots, inputs_.snapshots) ||
                         bool(inputs.onRestoreFiles) != bool(inputs_.onRestoreFiles);
    inputs_ = std::move(inputs);
    // counts_ runs parallel to inputs_.files, and rows look up their counts by the file's index,
    // so the two are always refilled together.
    counts_.clear();
    for (const ChangedFile &file : inputs_.files)
        counts_.push_back(changedFileCounts(file));
    // Views made earlier, those of closed files included, have to be told the layout. Views made
    // later take it from the inputs.
    for (auto &[path, views] : diffs_)
        for (const std::unique_ptr<DiffView> &view : views)
            view->setLayout(inputs_.diffLayout);
    // Connects only when the notifier is a different one. Connecting at each update would pile up
    // connections and start several checks for one change.
    if (watched_ != inputs_.filesRestored) {
        if (watched_)
            QObject::disconnect(watched_, nullptr, &context_, nullptr);
        watched_ = inputs_.filesRestored;
        if (inputs_.filesRestored)
            QObject::connect(inputs_.filesRestored, &FilesRestored::changed, &context_, [this] { checkRestored(); });
    }
    configureTrailing();
    if (recheck)
        checkRestored();
    relayOut();
}

void ChangedFilesView::checkRestored() {
    // A check still out when a newer one starts (or the action goes) answers for a disk that may
    // since have changed: its answer is dropped.
    const int generation = ++checkGeneration_;
    // With no restore action the disk is not read and the mark is taken away.
    if (!inputs_.onRestoreFiles) {
        setRestored(false);
        return;
    }
    // Counts the checks that go to the disk. The matching count below also rises for answers that
    // come too late to be used, so the two are equal once no check is out.
    ++checksStarted_;
    QCoro::Task<bool> reading =
        inputs_.readDisk ? inputs_.readDisk(inputs_.snapshots) : filesAreAsIn(inputs_.snapshots);
    // The handle may go out of scope at once: a QCoro task that is still waiting runs on without
    // it.
    QCoro::Task<void> checking =
        checkFilesOnDisk(QPointer<QObject>(&context_), std::move(reading), [this, generation](bool restored) {
            ++checksAnswered_;
            if (generation == checkGeneration_)
                setRestored(restored);
        });
    Q_UNUSED(checking);
}

void ChangedFilesView::setRestored(bool restored) {
    if (restored == restored_)
        return;
    restored_ = restored;
    configureTrailing();
    requestRepaint();
}

// Builds the header's button afresh for the present state and theme. The action is set only when
// the button is the one to show.
void ChangedFilesView::configureTrailing() {
    const RestoreTexts texts = RestoreTexts::current();
    restore_ = PaintedButton();
    restore_.glyph = AppIcons::restore;
    restore_.iconSize = 16;
    restore_.label = texts.restore();
    restore_.toolTip = texts.restoreBeforeReplyTip();
    restore_.font = filesTitleFont();
    restore_.color = AppTheme::current().scheme().primary;
    if (trailing() == Trailing::restoreButton) {
        // The action is copied, so a later change of the inputs cannot pull it away between the
        // click and the run.
        const std::function<void()> action = inputs_.onRestoreFiles;
        restore_.action = [this, action] { later(action); };
    }
    width_ = -1;
}

// The mark wins over the button, so once the files are back as they were the action is no longer
// offered.
ChangedFilesView::Trailing ChangedFilesView::trailing() const {
    if (restored_)
        return Trailing::restoredMark;
    return inputs_.onRestoreFiles ? Trailing::restoreButton : Trailing::space;
}

QString ChangedFilesView::headerText() const { return RestoreTexts::current().filesChanged(int(inputs_.files.size())); }

// Sums over all files, including those hidden behind the footer.
tools::DiffCounts ChangedFilesView::totals() const {
    tools::DiffCounts sum;
    for (const tools::DiffCounts &counts : counts_) {
        sum.added += counts.added;
        sum.removed += counts.removed;
    }
    return sum;
}

// A list longer than kAllRowsUpTo is cut to its first kFirstRows rows until the footer opens it.
// Shorter lists have no footer and are shown whole.
qsizetype ChangedFilesView::shownRows() const {
    const qsizetype files = qsizetype(inputs_.files.size());
    return files > kAllRowsUpTo && !showAll_ ? kFirstRows : files;
}

QString ChangedFilesView::shownPath(qsizetype row) const {
    return tools::pathRelativeTo(inputs_.workingFolder, inputs_.files[std::size_t(row)].path);
}

QString ChangedFilesView::footerText() const {
    const qsizetype files = qsizetype(inputs_.files.size());
    if (files <= kAllRowsUpTo)
        return {};
    const RestoreTexts texts = RestoreTexts::current();
    return showAll_ ? texts.showLess() : texts.showMoreFiles(int(files - kFirstRows));
}

// The one pixel left free on each side is the frame's border. An index outside the laid-out rows
// gives an empty rectangle, which contains no point.
QRect ChangedFilesView::rowRect(qsizetype row) const {
    if (row < 0 || std::size_t(row) >= rows_.size())
        return {};
    return QRect(1, rows_[std::size_t(row)].top, width_ - 2, kFilesRow);
}

// A footerTop_ of -1 means that there is no footer.
QRect ChangedFilesView::footerRect() const {
    return footerTop_ < 0 ? QRect() : QRect(1, footerTop_, width_ - 2, kFilesFooter);
}

QRect ChangedFilesView::layoutToggleRect(qsizetype row) const {
    if (row < 0 || std::size_t(row) >= rows_.size())
        return {};
    return rows_[std::size_t(row)].layout.rect();
}

// Diff views are made when a file is first laid out open, and kept by its path. When the number of
// diffs is unchanged the present views take the new text. When it differs they are all made anew,
// because the old ones can no longer be matched by position.
std::vector<std::unique_ptr<DiffView>> &ChangedFilesView::diffsOf(const ChangedFile &file) {
    std::vector<std::unique_ptr<DiffView>> &views = diffs_[file.path];
    if (views.size() != std::size_t(file.diffs.size())) {
        views.clear();
        for (const QString &diff : file.diffs) {
            auto view = std::make_unique<DiffView>(diff, inputs_.diffLayout);
            view->setHost(this);
            views.push_back(std::move(view));
        }
    } else {
        for (std::size_t i = 0; i < views.size(); ++i)
            views[i]->setDiff(file.diffs[qsizetype(i)]);
    }
    return views;
}

// heightForWidth returns its stored height for a width it already knows, so the width must be
// forgotten for the layout to be worked out again.
void ChangedFilesView::relayOut() {
    width_ = -1;
    requestLayout();
}

// Walks down the card with `y`, recording where each part starts. A closed row adds 37 px, one for
// the divider and 36 for the row, so a single closed file without a footer gives 57 + 37 + 1 + 8 =
// 103.
int ChangedFilesView::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    const int right = width - kFilesPadX;
    // Emptied first, so that no stale rectangle is left where the button no longer shows.
    restore_.setRect(QRect());
    if (trailing() == Trailing::restoreButton) {
        const QSize natural = restore_.naturalSize();
        // The button reaches 6 px past the right padding. Its top is 8 + 1 + (48 - 32) / 2 = 17,
        // which puts its middle at 33, the header's middle in `paint`.
        restore_.setRect(QRect(right + 6 - natural.width(), kFilesMargin + 1 + (kFilesHeader - kFilesTrailing) / 2,
                               natural.width(), kFilesTrailing));
    }
    int y = kFilesMargin + 1 + kFilesHeader;
    rows_.assign(std::size_t(shownRows()), Row());
    const int diffWidth = std::max(1, width - 2 - 2 * kFilesDiffInset);
    for (qsizetype i = 0; i < shownRows(); ++i) {
        Row &row = rows_[std::size_t(i)];
        const ChangedFile &file = inputs_.files[std::size_t(i)];
        // Room for the divider, which is painted in the pixel just above row.top.
        y += 1;
        row.top = y;
        y += kFilesRow;
        if (!expanded_.contains(file.path))
            continue;
        // The layout toggle exists only on open rows, and only when there is an action to set the
        // layout. The choice is shared, so switching it in one row changes the diffs of every open
        // file.
        if (inputs_.setDiffLayout) {
            const DiffLayout next = inputs_.diffLayout == DiffLayout::split ? DiffLayout::unified : DiffLayout::split;
            const std::function<void(DiffLayout)> set = inputs_.setDiffLayout;
            row.layout = diffLayoutToggle(inputs_.diffLayout, [this, set, next] { later([set, next] { set(next); }); });
            row.layout.setRect(QRect(right - kFilesChevron - kFilesGap - kFilesLayoutButton,
                                     row.top + (kFilesRow - kFilesLayoutButton) / 2, kFilesLayoutButton,
                                     kFilesLayoutButton));
        }
        int content = 0;
        // Two diffs of one file are parted by 8 px, a line and 8 px more, so heights of 100 and 60
        // make 177. `paintRow` and `wheel` step by the same 17 px and must change along with this.
        for (const std::unique_ptr<DiffView> &view : diffsOf(file))
            content += (content > 0 ? 2 * kFilesDiffSpacing + 1 : 0) + view->heightForWidth(diffWidth);
        row.contentHeight = content;
        row.diffTop = y;
        row.diffHeight = std::min(content, kMostDiffHeight);
        // A reference into the map, so the clamped value is stored. A diff that became shorter
        // pulls the offset back to its new end instead of leaving the area scrolled past it.
        int &scroll = scrolled_[file.path];
        scroll = std::clamp(scroll, 0, std::max(0, content - row.diffHeight));
        y += row.diffHeight + kFilesDiffBelow;
    }
    footerTop_ = -1;
    if (qsizetype(inputs_.files.size()) > kAllRowsUpTo) {
        y += 1;
        footerTop_ = y;
        y += kFilesFooter;
    }
    height_ = y + 1 + kFilesMargin;
    return height_;
}

// The room left for the path once the other parts of the row are taken off. It has to count the
// same parts as `paintRow` places, or the path would run into the counts. It never goes below 24
// px, however narrow the card is.
int ChangedFilesView::shownPathWidth(qsizetype index) const {
    const ChangedFile &file = inputs_.files[std::size_t(index)];
    int trailing = kFilesChevron + kFilesGap + diffCountsWidth(counts_[std::size_t(index)]) + kFilesGap;
    if (expanded_.contains(file.path) && inputs_.setDiffLayout)
        trailing += kFilesLayoutButton + kFilesGap;
    if (file.created)
        trailing += QFontMetrics(filesSmallFont()).horizontalAdvance(RestoreTexts::current().newFile()) + kFilesGap;
    return std::max(24, width_ - 2 * kFilesPadX - kFilesIcon - kFilesGap - trailing);
}

// Empty when the whole content fits. Otherwise the thumb's length is the visible share of the
// area: 300 px showing 900 gives a thumb of 100 with 200 to travel, and at offset 300 of 600 it
// sits 100 px down. A very long diff still gets a thumb of 24 px to grab.
QRect ChangedFilesView::scrollThumb(qsizetype index) const {
    const Row &row = rows_[std::size_t(index)];
    if (row.contentHeight <= row.diffHeight || row.diffHeight <= 0)
        return {};
    const auto found = scrolled_.find(inputs_.files[std::size_t(index)].path);
    const int scroll = found == scrolled_.end() ? 0 : found->second;
    const int length = std::max(24, row.diffHeight * row.diffHeight / row.contentHeight);
    const int travel = row.diffHeight - length;
    const int top =
        row.diffTop + (row.contentHeight > row.diffHeight ? travel * scroll / (row.contentHeight - row.diffHeight) : 0);
    return QRect(width_ - 1 - kFilesDiffInset + (kFilesDiffInset - kFilesScrollBar) / 2, top, kFilesScrollBar, length);
}

void ChangedFilesView::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const RestoreTexts texts = RestoreTexts::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixels centre the one-pixel outline on whole pixels, so it is drawn sharp.
    const QRectF frame(0.5, kFilesMargin + 0.5, width_ - 1, height_ - 2 * kFilesMargin - 1);
    AppTheme::paintContinuous(painter, frame, kFilesRadius, scheme.surfaceContainer, scheme.outlineVariant);
    // The rows are plain rectangles, so without this clip they would paint over the frame's
    // rounded corners.
    painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kFilesRadius), Qt::IntersectClip);

    // The header: what changed, by how much, and the restore action or its mark.
    const int headerMiddle = kFilesMargin + 1 + kFilesHeader / 2;
    AppIcons::paint(painter, QRectF(kFilesPadX, headerMiddle - 9, 18, 18), kFilesChangesGlyph, scheme.onSurfaceVariant);
    const QFont title = filesTitleFont();
    painter.setFont(title);
    painter.setPen(scheme.onSurface);
    const int titleLeft = kFilesPadX + 18 + kFilesGap;
    const int titleWidth = QFontMetrics(title).horizontalAdvance(headerText());
    painter.drawText(QRect(titleLeft, headerMiddle - 12, titleWidth + 1, 24), Qt::AlignVCenter | Qt::AlignLeft,
                     headerText());
    const tools::DiffCounts sum = totals();
    paintDiffCounts(painter, sum, titleLeft + titleWidth + kFilesGap, headerMiddle);
    if (trailing() == Trailing::restoreButton) {
        restore_.paint(painter);
    } else if (trailing() == Trailing::restoredMark) {
        const QFont font = filesTitleFont();
        const int textWidth = QFontMetrics(font).horizontalAdvance(texts.restored());
        const int right = width_ - kFilesPadX;
        painter.setFont(font);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(right - textWidth, headerMiddle - 12, textWidth, 24), Qt::AlignVCenter | Qt::AlignRight,
                         texts.restored());
        AppIcons::paint(
            painter,
            QRectF(right - textWidth - 6 - kFilesIcon, headerMiddle - kFilesIcon / 2.0, kFilesIcon, kFilesIcon),
            AppIcons::check, scheme.onSurfaceVariant);
    }

    // Dividers are one-pixel fills and need no smoothing. Code that draws icons turns it on again
    // for itself.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i)
        paintRow(painter, i, clip);

    if (footerTop_ >= 0) {
        painter.fillRect(QRect(1, footerTop_ - 1, width_ - 2, 1), scheme.outlineVariant);
        const QFont font = filesTitleFont();
        const QString text = footerText();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        const int left = (width_ - textWidth - 4 - kFilesIcon) / 2;
        painter.setFont(font);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(left, footerTop_, textWidth + 1, kFilesFooter), Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(
            painter,
            QRectF(left + textWidth + 4, footerTop_ + (kFilesFooter - kFilesIcon) / 2.0, kFilesIcon, kFilesIcon),
            showAll_ ? AppIcons::chevronUp : AppIcons::chevronDown, scheme.onSurfaceVariant);
    }
    painter.restore();
}

void ChangedFilesView::paintRow(QPainter &painter, qsizetype index, const QRect &clip) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const ChangedFile &file = inputs_.files[std::size_t(index)];
    const Row &row = rows_[std::size_t(index)];
    const bool open = expanded_.contains(file.path);
    const int bottom = open ? row.diffTop + row.diffHeight + kFilesDiffBelow : row.top + kFilesRow;
    // Skips a row that lies wholly outside the clip. The extra pixel above row.top is its divider.
    if (bottom < clip.top() || row.top - 1 > clip.bottom())
        return;
    painter.fillRect(QRect(1, row.top - 1, width_ - 2, 1), scheme.outlineVariant);
    const int middle = row.top + kFilesRow / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(kFilesPadX, middle - kFilesIcon / 2.0, kFilesIcon, kFilesIcon), AppIcons::file,
                    scheme.onSurfaceVariant);
    const QFont mono = toolCallMonoFont(13);
    const int pathLeft = kFilesPadX + kFilesIcon + kFilesGap;
    const int pathWidth = shownPathWidth(index);
    painter.setFont(mono);
    painter.setPen(scheme.onSurface);
    // Cutting the middle keeps the start of the path and the file name in view. The new-file label
    // then follows the text as drawn, not the full width set aside for it.
    const QString path = QFontMetrics(mono).elidedText(shownPath(index), Qt::ElideMiddle, pathWidth);
    painter.drawText(QRect(pathLeft, row.top, pathWidth, kFilesRow), Qt::AlignVCenter | Qt::AlignLeft, path);
    int x = pathLeft + QFontMetrics(mono).horizontalAdvance(path) + kFilesGap;
    if (file.created) {
        const QFont small = filesSmallFont();
        const QString label = RestoreTexts::current().newFile();
        painter.setFont(small);
        painter.setPen(scheme.primary);
        const int labelWidth = QFontMetrics(small).horizontalAdvance(label);
        painter.drawText(QRect(x, row.top, labelWidth + 1, kFilesRow), Qt::AlignVCenter | Qt::AlignLeft, label);
    }
    // From here the parts are placed from the right edge inwards: chevron, layout toggle if shown,
    // then counts. heightForWidth puts the toggle's rectangle at the same spot.
    int right = width_ - kFilesPadX;
    AppIcons::paint(painter, QRectF(right - kFilesChevron, middle - kFilesChevron / 2.0, kFilesChevron, kFilesChevron),
                    open ? AppIcons::chevronUp : AppIcons::chevronDown, scheme.onSurfaceVariant);
    right -= kFilesChevron + kFilesGap;
    if (open && inputs_.setDiffLayout) {
        row.layout.paint(painter);
        right -= kFilesLayoutButton + kFilesGap;
    }
    paintDiffCounts(painter, counts_[std::size_t(index)], right - diffCountsWidth(counts_[std::size_t(index)]), middle);
    painter.restore();

    if (!open || row.diffHeight <= 0)
        return;
    const QRect area(1 + kFilesDiffInset, row.diffTop, width_ - 2 - 2 * kFilesDiffInset, row.diffHeight);
    const int scroll = scrolled_[file.path];
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    // Starts above the area by the scrolled distance. The clip set just before hides what sticks
    // out.
    int y = row.diffTop - scroll;
    bool first = true;
    for (const std::unique_ptr<DiffView> &view : diffs_[file.path]) {
        if (!first) {
            painter.fillRect(QRect(area.left(), y + kFilesDiffSpacing, area.width(), 1), scheme.outlineVariant);
            y += 2 * kFilesDiffSpacing + 1;
        }
        first = false;
        // This width equals the one used in heightForWidth, so the heights here add up to the
        // stored content height.
        const int height = view->heightForWidth(area.width());
        // Only the part both inside the area and due for repaint is handed on, in the diff's own
        // coordinates. A diff scrolled out of sight is not painted at all.
        const QRect shown = QRect(area.left(), y, area.width(), height).intersected(area).intersected(clip);
        if (!shown.isEmpty()) {
            painter.save();
            painter.translate(area.left(), y);
            view->paint(painter, shown.translated(-area.left(), -y));
            painter.restore();
        }
        y += height;
    }
    painter.restore();
    if (const QRect thumb = scrollThumb(index); !thumb.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = scheme.onSurfaceVariant;
        colour.setAlphaF(dragging_ && dragging_->first == index ? 0.6 : 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(thumb, kFilesScrollBar / 2.0, kFilesScrollBar / 2.0);
        painter.restore();
    }
}

// Also reaches the diffs of closed files, since closing a row keeps its views.
void ChangedFilesView::unloadHeavyPart() {
    for (auto &[path, views] : diffs_)
        for (const std::unique_ptr<DiffView> &view : views)
            view->unloadHeavyPart();
}

qsizetype ChangedFilesView::rowAt(QPoint point) const {
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

// Runs the work from the event loop, once the current handler has returned, because it may replace
// the rows or buttons the handler is still using. The context ties it to this view: if the view
// goes first, the work is dropped.
void ChangedFilesView::later(std::function<void()> work) {
    if (work)
        QTimer::singleShot(0, &context_, std::move(work));
}

void ChangedFilesView::toggle(const QString &path) {
    // QSet::remove tells whether the path was there, so one call both tests and closes.
    if (!expanded_.remove(path))
        expanded_.insert(path);
    relayOut();
}

bool ChangedFilesView::mousePress(QMouseEvent &event, QPoint point) {
    if (event.button() != Qt::LeftButton)
        return false;
    if (restore_.press(point)) {
        requestRepaint();
        return true;
    }
    // The toggle and the scroll thumb are asked before the row itself. The toggle lies inside the
    // row's rectangle, so otherwise a press on it would count as a press on the row.
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i) {
        if (rows_[std::size_t(i)].layout.press(point))
            return true;
        if (const QRect thumb = scrollThumb(i); thumb.contains(point)) {
            // Keeps how far below the thumb's top it was gripped, so the thumb does not jump to
            // the pointer when the drag starts.
            dragging_ = std::make_pair(i, point.y() - thumb.top());
            requestRepaint();
            return true;
        }
    }
    pressedRow_ = rowAt(point);
    pressedFooter_ = footerRect().contains(point);
    return pressedRow_ >= 0 || pressedFooter_;
}

bool ChangedFilesView::mouseMove(QMouseEvent &, QPoint point) {
    if (dragging_) {
        const auto [index, grip] = *dragging_;
        const Row &row = rows_[std::size_t(index)];
        const QRect thumb = scrollThumb(index);
        const int travel = row.diffHeight - thumb.height();
        const int top = std::clamp(point.y() - grip - row.diffTop, 0, std::max(0, travel));
        // The reverse of scrollThumb: with 200 px of travel and 600 px of hidden content, a thumb
        // 50 px down means an offset of 150.
        scrolled_[inputs_.files[std::size_t(index)].path] =
            travel > 0 ? top * (row.contentHeight - row.diffHeight) / travel : 0;
        requestRepaint();
        return true;
    }
    bool repaint = restore_.hover(point);
    // `hover` stands before the `||` so that it is called for each row. The other way round, the
    // first change would keep the later buttons from hearing of the move.
    for (Row &row : rows_)
        repaint = row.layout.hover(point) || repaint;
    if (repaint)
        requestRepaint();
    return false;
}

bool ChangedFilesView::mouseRelease(QMouseEvent &, QPoint point) {
    // The release that ends a drag is used up here, so it cannot also count as a click on what
    // lies under the pointer.
    if (std::exchange(dragging_, std::nullopt)) {
        requestRepaint();
        return true;
    }
    if (restore_.release(point)) {
        requestRepaint();
        return true;
    }
    for (Row &row : rows_)
        if (row.layout.release(point))
            return true;
    const qsizetype pressed = std::exchange(pressedRow_, -1);
    // A click needs press and release on the same row. The path is copied because by the time the
    // work runs the index may stand for another file.
    if (pressed >= 0 && rowAt(point) == pressed) {
        const QString path = inputs_.files[std::size_t(pressed)].path;
        later([this, path] { toggle(path); });
        return true;
    }
    if (std::exchange(pressedFooter_, false) && footerRect().contains(point)) {
        later([this] {
            showAll_ = !showAll_;
            relayOut();
        });
        return true;
    }
    // A press that began on a row is still taken when it ends elsewhere, though nothing is
    // toggled.
    return pressed >= 0;
}

void ChangedFilesView::mouseLeave() {
    bool repaint = restore_.leave();
    for (Row &row : rows_)
        repaint = row.layout.leave() || repaint;
    // Forgets a press on a row or the footer, so coming back to release there is no click. A thumb
    // being dragged is left as it is.
    pressedRow_ = -1;
    pressedFooter_ = false;
    if (repaint)
        requestRepaint();
}

// Only the open file's diff area under the pointer takes the wheel. Elsewhere on the card the
// event is declined.
bool ChangedFilesView::wheel(QWheelEvent &event, QPoint point) {
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i) {
        const Row &row = rows_[std::size_t(i)];
        const QRect area(1 + kFilesDiffInset, row.diffTop, width_ - 2 - 2 * kFilesDiffInset, row.diffHeight);
        if (row.diffHeight <= 0 || !area.contains(point))
            continue;
        int &scroll = scrolled_[inputs_.files[std::size_t(i)].path];
        // A diff's long lines sideways first, then the open file's area up and down.
        int y = row.diffTop - scroll;
        bool first = true;
        for (const std::unique_ptr<DiffView> &view : diffs_[inputs_.files[std::size_t(i)].path]) {
            if (!std::exchange(first, false))
                y += 2 * kFilesDiffSpacing + 1;
            const int height = view->heightForWidth(area.width());
            // The diff gets the event first, with the point turned into its own coordinates.
            if (point.y() >= y && point.y() < y + height && view->wheel(event, point - QPoint(area.left(), y)))
                return true;
            y += height;
        }
        // The scroller lives for this one event. It is given the stored offset, applies the wheel
        // step within the extents, and its result is rounded back to whole pixels.
        PaintedScroller scroller(Qt::Vertical);
        scroller.setExtents(row.diffHeight, row.contentHeight);
        scroller.scrollTo(scroll);
        if (!scroller.wheel(event))
            return false;
        scroll = int(std::round(scroller.offset()));
        requestRepaint();
        return true;
    }
    return false;
}

std::optional<Qt::CursorShape> ChangedFilesView::cursorAt(QPoint point) const {
    if ((restore_.contains(point) && restore_.usable()) || rowAt(point) >= 0 || footerRect().contains(point))
        return Qt::PointingHandCursor;
    return std::nullopt;
}

QString ChangedFilesView::toolTipAt(QPoint point) const {
    if (restore_.contains(point))
        return restore_.toolTip;
    for (qsizetype i = 0; i < qsizetype(rows_.size()); ++i) {
        const Row &row = rows_[std::size_t(i)];
        // The toggle has its own tip. Over the path the tip gives the full path, since the row
        // shows it relative to the working folder and perhaps shortened.
        if (row.layout.contains(point))
            return row.layout.toolTip;
        const QRect path(kFilesPadX + kFilesIcon + kFilesGap, row.top, shownPathWidth(i), kFilesRow);
        if (path.contains(point))
            return inputs_.files[std::size_t(i)].path;
    }
    return {};
}

}  // namespace pelto
