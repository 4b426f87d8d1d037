/*
 * Draws a centred label with a thin rule on both sides, with the label kept in a `PaintedButton`
 * whether or not it can be pressed. `heightForWidth` places the label and stores the width, and
 * `paint` relies on both, so measuring comes first. The functions at the end build the day, model
 * switch and summary dividers, which differ in text and spacing; the summary one also has a glyph
 * and an action.
 */
#include "features/chat/ui/transcript/divider_element.h"

#include <QPainter>

#include "features/chat/ui/transcript/message_time_labels.h"
#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kDividerLabelGap = 12;
}

DividerElement::DividerElement(QString label, int spaceAbove, int spaceBelow, char16_t glyph,
                               std::function<void()> action)
    : spaceAbove_(spaceAbove), spaceBelow_(spaceBelow) {
    const TextStyle &style = AppTheme::current().text(TextRole::labelSmall);
    button_.label = std::move(label);
    button_.font = style.font;
    button_.color = AppTheme::current().scheme().onSurfaceVariant;
    button_.glyph = glyph;
    button_.iconSize = 14;
    button_.action = std::move(action);
}

int DividerElement::heightForWidth(int width) {
    // Kept for `paint`, which runs the right-hand rule to the column's edge.
    width_ = width;
    const QSize size = button_.naturalSize();
    // The label is cut with an ellipsis when the column is narrower than it.
    const int labelWidth = std::min(size.width(), std::max(0, width - 2 * kDividerLabelGap));
    // In a column 600 wide, a label 100 wide keeps its width and starts at 250. In one 100 wide, a
    // label of 200 is cut to 76 and starts at 12. The inner `max` keeps the width from going
    // negative in very narrow columns.
    button_.setRect(QRect((width - labelWidth) / 2, spaceAbove_, labelWidth, size.height()));
    return spaceAbove_ + size.height() + spaceBelow_;
}

void DividerElement::paint(QPainter &painter, const QRect &) {
    const ThemeData &theme = AppTheme::current();
    const QRect label = button_.rect();
    const int y = label.center().y();
    painter.setPen(QPen(theme.interaction().divider, 1));
    // A rule is drawn if there is room beyond the gap. A label starting at 250 gets a left rule
    // from 0 to 238; one starting at 12 gets none.
    if (label.left() - kDividerLabelGap > 0)
        painter.drawLine(0, y, label.left() - kDividerLabelGap, y);
    if (label.right() + kDividerLabelGap < width_)
        painter.drawLine(label.right() + kDividerLabelGap, y, width_, y);
    // With an action the button paints itself. Without one the label is drawn here as plain
    // centred text, shortened to the width set in `heightForWidth`, and a glyph would not be
    // drawn.
    if (button_.action) {
        button_.paint(painter);
        return;
    }
    painter.setFont(button_.font);
    painter.setPen(button_.color);
    const QString shown = QFontMetrics(button_.font).elidedText(button_.label, Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignCenter, shown);
}

std::unique_ptr<DividerElement> messageDayDivider(const QDateTime &day) {
    return std::make_unique<DividerElement>(messageDayLabel(day), 24, 0);
}

std::unique_ptr<DividerElement> modelSwitchDivider(const QString &modelLabel) {
    return std::make_unique<DividerElement>(AppLocalizations::current().transcriptSwitchedTo(modelLabel), 24, 0);
}

// The action holds its own copy of the summary, so a later press does not depend on the caller's
// object. `open` must not be empty, since the press calls it unchecked.
std::unique_ptr<DividerElement> contextSummaryDivider(const ContextSummary &summary,
                                                      std::function<void(const ContextSummary &)> open) {
    return std::make_unique<DividerElement>(AppLocalizations::current().transcriptEarlierSummarized(), 8, 8,
                                            TranscriptIcons::summary,
                                            [summary, open = std::move(open)] { open(summary); });
}

}  // namespace pelto
