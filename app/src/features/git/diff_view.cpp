#include "features/git/diff_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include "features/git/diff_colors.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

constexpr int kDiffFrameRadius = 8;
constexpr int kDiffCellPad = 12;
constexpr int kDiffTextGap = 12;
constexpr int kDiffTextEndPad = 8;
constexpr int kDiffNotePad = 8;

QColor diffTint(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

QColor diffRowBackground(const QString &text) {
    const ThemeData &theme = AppTheme::current();
    const DiffColors colors = diffColors(theme.scheme());
    if (text.startsWith(u'+'))
        return diffTint(colors.added, 0.12);
    if (text.startsWith(u'-'))
        return diffTint(colors.removed, 0.12);
    if (text.startsWith(u"@@"))
        return diffTint(theme.scheme().tertiary, 0.08);
    return {};
}

QFont diffCodeFont() {
    const QFont small = AppTheme::current().text(TextRole::bodySmall).font;
    return monospaceFont(small.pixelSize() > 0 ? small.pixelSize() : 12);
}

}  // namespace

DiffView::DiffView(const QString &diff, DiffLayout layout) : diff_(diff), layout_(layout), parsed_(parseDiff(diff)) {}

void DiffView::setDiff(const QString &diff) {
    if (diff == diff_)
        return;
    diff_ = diff;
    parsed_ = parseDiff(diff);
    pairs_.clear();
    paired_ = false;
    width_ = -1;
    requestLayout();
}

void DiffView::setLayout(DiffLayout layout) {
    if (layout == layout_)
        return;
    layout_ = layout;
    width_ = -1;
    requestLayout();
}

QString DiffView::noteText() const {
    return parsed_.hiddenLines() > 0 ? AppLocalizations::current().diffMoreLines(parsed_.hiddenLines()) : QString();
}

QString DiffView::emptyText() const {
    if (parsed_.hasBody)
        return {};
    const AppLocalizations &texts = AppLocalizations::current();
    return parsed_.binary ? texts.diffBinaryNotShown() : texts.diffNothingToShow();
}

void DiffView::measure() {
    code_ = diffCodeFont();
    const QFontMetricsF metrics(code_);
    charWidth_ = metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10;
    rowHeight_ = qRound(code_.pixelSize() * 1.5);
    gutter_ = qRound(gutterDigits(parsed_.rows) * charWidth_) + kDiffCellPad;
}

int DiffView::bodyHeight() const {
    if (!parsed_.hasBody)
        return rowHeight_ + 2 * kDiffNotePad;
    const std::size_t rows = sideBySide_ ? pairs_.size() : parsed_.rows.size();
    int height = int(rows) * rowHeight_;
    if (parsed_.hiddenLines() > 0)
        height += QFontMetrics(AppTheme::current().text(TextRole::labelSmall).font).height() + 2 * kDiffNotePad;
    return height;
}

int DiffView::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    measure();
    sideBySide_ = layout_ == DiffLayout::split && width >= kSideBySideWidth && parsed_.hasBody;
    if (sideBySide_ && !paired_) {
        pairs_ = splitDiffRows(parsed_.rows);
        paired_ = true;
    }
    height_ = bodyHeight() + 2;
    return height_;
}

void DiffView::paintRow(QPainter &painter, const QRect &rect, const QColor &background,
                        const std::vector<std::optional<qint64>> &numbers, const QString &text, bool muted) const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    if (background.isValid())
        painter.fillRect(rect, background);
    painter.setFont(code_);
    int left = rect.left();
    painter.setPen(diffTint(scheme.onSurfaceVariant, 0.7));
    for (const std::optional<qint64> &number : numbers) {
        if (number)
            painter.drawText(QRect(left, rect.top(), gutter_ - kDiffCellPad / 2, rect.height()),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(*number));
        left += gutter_;
    }
    left += kDiffTextGap;
    painter.setPen(muted ? scheme.onSurfaceVariant : scheme.onSurface);
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(8 * charWidth_);
    painter.save();
    painter.setClipRect(QRect(left, rect.top(), std::max(0, rect.right() - left - kDiffTextEndPad + 1), rect.height()),
                        Qt::IntersectClip);
    painter.drawText(QRectF(left, rect.top(), 1e6, rect.height()), text.isEmpty() ? QStringLiteral(" ") : text, option);
    painter.restore();
}

void DiffView::paintUnified(QPainter &painter, int first, int last, int top) const {
    for (int i = first; i <= last; ++i) {
        const DiffRow &row = parsed_.rows[std::size_t(i)];
        const QRect rect(1, top + i * rowHeight_, width_ - 2, rowHeight_);
        paintRow(painter, rect, diffRowBackground(row.text), {row.oldNumber, row.newNumber}, row.text,
                 row.text.startsWith(u"@@"));
    }
}

void DiffView::paintSideBySide(QPainter &painter, int first, int last, int top) const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const int half = (width_ - 2) / 2;
    for (int i = first; i <= last; ++i) {
        const DiffPair &pair = pairs_[std::size_t(i)];
        for (const bool left : {true, false}) {
            const int index = left ? pair.left : pair.right;
            const QRect rect(left ? 1 : 1 + half + 1, top + i * rowHeight_, left ? half : width_ - 2 - half - 1,
                             rowHeight_);
            if (index < 0) {
                paintRow(painter, rect, diffTint(scheme.onSurface, 0.04), {std::nullopt}, QString(), false);
                continue;
            }
            const DiffRow &row = parsed_.rows[std::size_t(index)];
            if (row.text.startsWith(u"@@") && !row.oldNumber && !row.newNumber) {
                paintRow(painter, rect, diffRowBackground(row.text), {std::nullopt}, left ? row.text : QString(), true);
            } else if (row.text.startsWith(u'\\')) {
                paintRow(painter, rect, QColor(), {std::nullopt}, row.text, true);
            } else {
                paintRow(painter, rect, diffRowBackground(row.text), {left ? row.oldNumber : row.newNumber},
                         row.text.mid(1), false);
            }
        }
    }
    painter.fillRect(QRect(1 + half, top + first * rowHeight_, 1, (last - first + 1) * rowHeight_),
                     scheme.outlineVariant);
}

void DiffView::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QRectF frame(0.5, 0.5, width_ - 1, height_ - 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, frame, kDiffFrameRadius, scheme.surfaceContainerLow, scheme.outlineVariant);
    painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kDiffFrameRadius),
                        Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int top = 1;
    if (!parsed_.hasBody) {
        painter.setFont(code_);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(kDiffNotePad + 1, top + kDiffNotePad, width_ - 2 * kDiffNotePad - 2, rowHeight_),
                         Qt::AlignLeft | Qt::AlignVCenter, emptyText());
        painter.restore();
        return;
    }
    const int count = int(sideBySide_ ? pairs_.size() : parsed_.rows.size());
    const int first = std::clamp((clip.top() - top) / rowHeight_, 0, std::max(0, count - 1));
    const int last = std::clamp((clip.bottom() - top) / rowHeight_, -1, count - 1);
    if (count > 0 && last >= first) {
        if (sideBySide_)
            paintSideBySide(painter, first, last, top);
        else
            paintUnified(painter, first, last, top);
    }
    if (const QString note = noteText(); !note.isEmpty()) {
        const QFont small = theme.text(TextRole::labelSmall).font;
        painter.setFont(small);
        painter.setPen(scheme.onSurfaceVariant);
        const int noteTop = top + count * rowHeight_ + kDiffNotePad;
        painter.drawText(QRect(kDiffNotePad + 1, noteTop, width_ - 2 * kDiffNotePad - 2, QFontMetrics(small).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, note);
    }
    painter.restore();
}

}  // namespace pelto
