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
    if (switchTo) {
        previous_.action = [switchTo, index] { switchTo(index - 1); };
        next_.action = [switchTo, index] { switchTo(index + 1); };
    }
}

QString BranchSwitcherElement::label() const { return QStringLiteral("%1/%2").arg(index_ + 1).arg(count_); }

int BranchSwitcherElement::heightForWidth(int) {
    const QSize button = previous_.naturalSize();
    TextStyle style = AppTheme::current().text(TextRole::labelSmall);
    style.tabularFigures = true;
    const int labelWidth = int(std::ceil(TabularText(style).width(label()))) + 8;
    previous_.setRect(QRect(QPoint(0, 0), button));
    labelRect_ = QRect(button.width(), 0, labelWidth, button.height());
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
    const qreal baseline = labelRect_.top() + (labelRect_.height() + metrics.ascent() - metrics.descent()) / 2;
    text.draw(painter, QPointF(x, baseline), label());
}

bool BranchSwitcherElement::mousePress(QMouseEvent &, QPoint point) {
    const bool used = previous_.press(point) || next_.press(point);
    if (used)
        requestRepaint();
    return used;
}

bool BranchSwitcherElement::mouseMove(QMouseEvent &, QPoint point) {
    if (previous_.hover(point) | next_.hover(point))
        requestRepaint();
    return previous_.contains(point) || next_.contains(point);
}

bool BranchSwitcherElement::mouseRelease(QMouseEvent &, QPoint point) {
    const bool used = previous_.release(point) || next_.release(point);
    if (used)
        requestRepaint();
    return used;
}

void BranchSwitcherElement::mouseLeave() {
    if (previous_.leave() | next_.leave())
        requestRepaint();
}

QString BranchSwitcherElement::toolTipAt(QPoint point) const {
    if (previous_.contains(point))
        return previous_.toolTip;
    return next_.contains(point) ? next_.toolTip : QString();
}

std::optional<Qt::CursorShape> BranchSwitcherElement::cursorAt(QPoint point) const {
    if ((previous_.contains(point) && previous_.usable()) || (next_.contains(point) && next_.usable()))
        return Qt::PointingHandCursor;
    return std::nullopt;
}

}  // namespace pelto
