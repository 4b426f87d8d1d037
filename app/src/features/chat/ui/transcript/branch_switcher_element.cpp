/*
 * Lays out and paints two buttons with a position label between them, and reports the chosen
 * version through the callback given at construction. The index counts from 0 while the label
 * counts from 1. heightForWidth must run before painting, since it places the buttons and the
 * label.
 */
#include "features/chat/ui/transcript/branch_switcher_element.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/tabular_text.h"

namespace pelto {

BranchSwitcherElement::BranchSwitcherElement(qint64 index, qint64 count, std::function<void(qint64)> switchTo)
    : index_(index), count_(count) {
    const AppLocalizations &texts = AppLocalizations::current();
    const QColor muted = AppTheme::current().scheme().onSurfaceVariant;
    previous_.glyph = TranscriptIcons::previous;
    previous_.toolTip = texts.transcriptPreviousVersion();
    previous_.color = muted;
    previous_.enabled = index > 0;
    next_.glyph = TranscriptIcons::next;
    next_.toolTip = texts.transcriptNextVersion();
    next_.color = muted;
    next_.enabled = index < count - 1;
    // Each action carries its target index by value, so it does not depend on this element when it
    // runs.
    if (switchTo) {
        previous_.action = [switchTo, index] { switchTo(index - 1); };
        next_.action = [switchTo, index] { switchTo(index + 1); };
    }
}

QString BranchSwitcherElement::label() const { return QStringLiteral("%1/%2").arg(index_ + 1).arg(count_); }

int BranchSwitcherElement::naturalWidth() const {
    TextStyle style = AppTheme::current().text(TextRole::labelSmall);
    style.tabularFigures = true;
    // The 8 px is the label's slack. heightForWidth adds the same amount, and the two must agree
    // or the row would not fit its natural width.
    return 2 * previous_.naturalSize().width() + int(std::ceil(TabularText(style).width(label()))) + 8;
}

// The row keeps its natural size whatever width is offered, and is as high as a button.
int BranchSwitcherElement::heightForWidth(int) {
    const QSize button = previous_.naturalSize();
    TextStyle style = AppTheme::current().text(TextRole::labelSmall);
    style.tabularFigures = true;
    const int labelWidth = int(std::ceil(TabularText(style).width(label()))) + 8;
    previous_.setRect(QRect(QPoint(0, 0), button));
    labelRect_ = QRect(button.width(), 0, labelWidth, button.height());
    // QRect::right() is the last pixel inside the rectangle, so the next button starts one further
    // on.
    next_.setRect(QRect(QPoint(labelRect_.right() + 1, 0), button));
    return button.height();
}

void BranchSwitcherElement::paint(QPainter &painter, const QRect &) {
    previous_.paint(painter);
    next_.paint(painter);
    TextStyle style = AppTheme::current().text(TextRole::labelSmall);
    style.tabularFigures = true;
    style.color = AppTheme::current().scheme().onSurfaceVariant;
    const TabularText text(style);
    const QFontMetricsF metrics(style.font);
    const qreal x = labelRect_.left() + (labelRect_.width() - text.width(label())) / 2;
    // Centres the text's ascent and descent in the row. In a row 20 px high with ascent 10 and
    // descent 4 the baseline is at 13, and the text spans 3 to 17.
    const qreal baseline = labelRect_.top() + (labelRect_.height() + metrics.ascent() - metrics.descent()) / 2;
    text.draw(painter, QPointF(x, baseline), label());
}

}  // namespace pelto
