/*
 * Folds and unfolds a stretch of reasoning text: a header button flips the fold, a one-line
 * preview shows while streaming and folded, and a text body is built on first opening.
 * heightForWidth sets the header, preview and body rectangles, and paint and the pointer methods
 * read them, so a layout has to come first; update and setExpanded request one for that reason.
 * The view is also its body's host and passes the body's repaint and layout requests on as its
 * own. Points and the clip are shifted by the body's top left before they reach it.
 */
#include "features/chat/ui/transcript/reasoning_view.h"

#include <QFontMetrics>
#include <QPainter>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kReasoningPreviewIndent = 26;
constexpr int kReasoningRuleIndent = 8;
constexpr int kReasoningRuleGap = 17;
constexpr int kReasoningBodySpace = 4;
}  // namespace

// Cuts to whole seconds first, so 59,999 ms gives "59s". 125,000 ms is 125 seconds, 125 / 60 = 2
// and 125 % 60 = 5, padded to "2m 05s"; an hour reads "60m 00s".
QString formatDuration(std::chrono::milliseconds duration) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds < 60)
        return QString::number(seconds) + u's';
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString reasoningPreview(const QString &text) {
    const QStringList lines = text.trimmed().split(u'\n');
    for (qsizetype i = lines.size(); i-- > 0;)
        if (!lines[i].trimmed().isEmpty())
            return lines[i].trimmed();
    return {};
}

ReasoningView::ReasoningView(const Reasoning &reasoning, bool streaming)
    : reasoning_(reasoning), streaming_(streaming) {
    const ThemeData &theme = AppTheme::current();
    header_.glyph = TranscriptIcons::reasoning;
    header_.font = theme.text(TextRole::labelLarge).font;
    header_.color = theme.scheme().onSurfaceVariant;
    // The action captures this, so the view has to stay at one address for as long as the header
    // can run it.
    header_.action = [this] { setExpanded(!expanded_); };
    refreshHeader();
}

QString ReasoningView::headerLabel() const {
    const AppLocalizations &texts = AppLocalizations::current();
    // Streaming is tested first, so a duration already in the record stays out of the label until
    // the stream ends.
    if (streaming_)
        return texts.reasoningThinking();
    if (reasoning_.duration)
        return texts.reasoningThoughtFor(formatDuration(*reasoning_.duration));
    return texts.reasoningThoughts();
}

QString ReasoningView::previewLine() const {
    return streaming_ && !expanded_ ? reasoningPreview(reasoning_.text) : QString();
}

// Also brings an existing body up to date, even a folded one, so opening it again shows the
// current text without building it anew.
void ReasoningView::refreshHeader() {
    header_.label = headerLabel();
    if (body_)
        body_->setText(reasoning_.text.trimmed());
}

void ReasoningView::update(const Reasoning &reasoning, bool streaming) {
    reasoning_ = reasoning;
    streaming_ = streaming;
    refreshHeader();
    requestLayout();
}

void ReasoningView::setExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    // Folding does not destroy the body; heightForWidth just leaves its rectangle empty, and the
    // next opening reuses it.
    if (expanded_ && !body_) {
        const ThemeData &theme = AppTheme::current();
        const TextStyle &style = theme.text(TextRole::bodyMedium);
        body_ = std::make_unique<TextBlockElement>(TextBlockStyle{style.font, theme.scheme().onSurfaceVariant, 1.55},
                                                   reasoning_.text.trimmed());
        body_->setHost(this);
    }
    requestLayout();
}

int ReasoningView::heightForWidth(int width) {
    width_ = width;
    // The header is as wide as its content, with a chevron after the label.
    QSize size = header_.naturalSize();
    // Room for the chevron and the 6 pixels paint leaves to its right, 24 in all with an icon of
    // 18. It belongs to the header's rectangle, so a press on the chevron folds too.
    size.rwidth() += header_.iconSize + 6;
    header_.setRect(QRect(QPoint(0, 0), size));
    int height = size.height();
    // Cleared on each layout: an empty rectangle is what tells paint and the pointer methods that
    // a part is not shown.
    previewRect_ = {};
    bodyRect_ = {};
    // While streaming and folded the line is reserved even if the preview is still empty, so the
    // height does not jump when the first thought arrives.
    if (!previewLine().isEmpty() || (streaming_ && !expanded_)) {
        const int line = QFontMetrics(AppTheme::current().text(TextRole::bodySmall).font).height();
        previewRect_ = QRect(kReasoningPreviewIndent, height, std::max(0, width - kReasoningPreviewIndent), line);
        height += line;
    }
    if (expanded_ && body_) {
        // The body starts after the rule's indent, its width of 2 and the gap: 8 + 2 + 17 = 27.
        const int left = kReasoningRuleIndent + 2 + kReasoningRuleGap;
        const int bodyHeight = body_->heightForWidth(std::max(1, width - left));
        bodyRect_ = QRect(left, height + kReasoningBodySpace, width - left, bodyHeight);
        // The space counts above and below, so a body 100 high adds 108, the same length paint
        // gives the rule.
        height += bodyHeight + 2 * kReasoningBodySpace;
    }
    return height;
}

void ReasoningView::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    header_.paint(painter);
    const QRect header = header_.rect();
    AppIcons::paint(
        painter,
        QRectF(header.right() - 6 - header_.iconSize, header.top() + (header.height() - header_.iconSize) / 2.0,
               header_.iconSize, header_.iconSize),
        expanded_ ? TranscriptIcons::collapseUp : TranscriptIcons::expandDown, header_.color);
    if (!previewRect_.isEmpty()) {
        const QFont font = theme.text(TextRole::bodySmall).font;
        painter.setFont(font);
        painter.setPen(theme.scheme().onSurfaceVariant);
        painter.drawText(previewRect_, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(previewLine(), Qt::ElideRight, previewRect_.width()));
    }
    if (!bodyRect_.isEmpty() && body_) {
        painter.fillRect(QRect(kReasoningRuleIndent, bodyRect_.top() - kReasoningBodySpace, 2,
                               bodyRect_.height() + 2 * kReasoningBodySpace),
                         theme.scheme().outlineVariant);
        // The body paints from its own origin, so the painter moves to the body's corner and the
        // clip moves the opposite way; otherwise the body would skip the wrong paragraphs.
        painter.save();
        painter.translate(bodyRect_.topLeft());
        body_->paint(painter, clip.translated(-bodyRect_.topLeft()));
        painter.restore();
    }
}

void ReasoningView::unloadHeavyPart() {
    if (body_)
        body_->unloadHeavyPart();
}

bool ReasoningView::mousePress(QMouseEvent &event, QPoint point) {
    if (header_.press(point)) {
        requestRepaint();
        return true;
    }
    return body_ && bodyRect_.contains(point) && body_->mousePress(event, point - bodyRect_.topLeft());
}

bool ReasoningView::mouseMove(QMouseEvent &event, QPoint point) {
    if (header_.hover(point))
        requestRepaint();
    // Not limited to the body's rectangle: a selection drag has to go on when the pointer leaves
    // it, and the body answers false when no drag is under way.
    if (body_ && body_->mouseMove(event, point - bodyRect_.topLeft()))
        return true;
    return header_.contains(point);
}

bool ReasoningView::mouseRelease(QMouseEvent &event, QPoint point) {
    // The action runs inside this call, so the fold may already have flipped when it returns.
    // Other releases go to the body wherever they happen, which ends a drag that left its
    // rectangle.
    if (header_.release(point))
        return true;
    return body_ && body_->mouseRelease(event, point - bodyRect_.topLeft());
}

void ReasoningView::mouseLeave() {
    if (header_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> ReasoningView::cursorAt(QPoint point) const {
    if (header_.contains(point))
        return Qt::PointingHandCursor;
    return body_ && bodyRect_.contains(point) ? body_->cursorAt(point - bodyRect_.topLeft()) : std::nullopt;
}

QString ReasoningView::selectedText() const { return body_ ? body_->selectedText() : QString(); }

void ReasoningView::clearSelection() {
    if (body_)
        body_->clearSelection();
}

}  // namespace pelto
