/*
 * Measures and paints a risk pill with an optional note beside it or under it. The widget holds
 * the pill as a value and hands it the current width; the pill works out its texts, icons and
 * colours again on each call, so a change of theme or language needs no reset here. Measuring and
 * painting use the same insets and the same wrap test, and have to be changed together, or the
 * drawing no longer fits the reported height.
 */
#include "features/chat/ui/message/tool_risk_tag.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

using runtime::ToolRisk;
using runtime::ToolUndo;

namespace {

constexpr int kTagIcon = 12;
constexpr int kTagGap = 8;
constexpr int kLineGap = 4;

QFont tagFont() { return AppTheme::current().text(TextRole::labelSmall).font; }

// Whole pixels that hold the text as it is drawn: Chinese glyphs from a fallback font advance by
// fractions, which a rounded measure can cut by one pixel and so elide the last character.
int textWidth(const QString &text) { return int(std::ceil(QFontMetricsF(tagFont()).horizontalAdvance(text))) + 1; }

}  // namespace

ToolRiskTag::ToolRiskTag(ToolRisk risk, std::optional<ToolUndo> undo, QWidget *parent)
    : QWidget(parent), pill_(risk, undo) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The texts are painted rather than held in child labels, so the accessible name carries both.
    setAccessibleName(undoText().isEmpty() ? riskText() : riskText() + QStringLiteral(". ") + undoText());
}

void ToolRiskTag::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    pill_.paint(painter, width());
}

QString ToolRiskPill::riskText() const {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (risk_) {
    case ToolRisk::reads:
        return texts.toolRiskReads();
    case ToolRisk::changes:
        return texts.toolRiskChanges();
    // Leaves the switch for the return below it, so a value outside the listed ones also reads as
    // reaching outside.
    case ToolRisk::reachesOut:
        break;
    }
    return texts.toolRiskReachesOut();
}

QString ToolRiskPill::undoText() const {
    if (!undo_)
        return {};
    const AppLocalizations &texts = AppLocalizations::current();
    switch (*undo_) {
    case ToolUndo::restorable:
        return texts.toolUndoRestorable();
    case ToolUndo::notByRestore:
        return texts.toolUndoNotByRestore();
    case ToolUndo::mayNotBeUndone:
        // The pill of a call that reaches outside already says so.
        return risk_ == ToolRisk::reachesOut ? QString() : texts.toolUndoMayNot();
    case ToolUndo::nothingToUndo:
        break;
    }
    return {};
}

char16_t ToolRiskPill::riskIcon() const {
    switch (risk_) {
    case ToolRisk::reads:
        return AppIcons::file;
    case ToolRisk::changes:
        return AppIcons::pencil;
    case ToolRisk::reachesOut:
        break;
    }
    return AppIcons::globe;
}

// The warning icon is also what a missing undo value gives, but paint() returns on an empty note
// before it asks for an icon.
char16_t ToolRiskPill::undoIcon() const {
    if (undo_ == ToolUndo::restorable)
        return AppIcons::restore;
    if (undo_ == ToolUndo::notByRestore)
        return AppIcons::history;
    return AppIcons::warning;
}

ToolRiskPill::Colours ToolRiskPill::colours() const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    switch (risk_) {
    case ToolRisk::reads:
        return {scheme.onTertiaryContainer, scheme.tertiaryContainer};
    case ToolRisk::changes:
        return scheme.dark ? Colours{QColor(0xFB, 0xD3, 0xB0), QColor(0x4A, 0x2A, 0x10)}
                           : Colours{QColor(0x6E, 0x30, 0x00), QColor(0xFC, 0xE8, 0xD6)};
    case ToolRisk::reachesOut:
        break;
    }
    return {scheme.onErrorContainer, scheme.errorContainer};
}

// 6 before the icon, 4 between icon and text, 8 after: a text of 50 gives 6 + 12 + 4 + 50 + 8 =
// 80. paint() repeats these offsets.
QSize ToolRiskPill::pillSize() const {
    const QFontMetrics metrics(tagFont());
    return {6 + kTagIcon + 4 + textWidth(riskText()) + 8, metrics.height() + 6};
}

QSize ToolRiskPill::size() const {
    const QSize pill = pillSize();
    const QString note = undoText();
    if (note.isEmpty())
        return pill;
    // A pill of 80 with a note text of 60 takes 80 + 8 + 12 + 4 + 60 = 164.
    return {pill.width() + kTagGap + kTagIcon + 4 + textWidth(note), pill.height()};
}

// An exact fit stays on one line, and a width of zero or less does not count as too narrow.
bool ToolRiskPill::noteWraps(int width) const { return !undoText().isEmpty() && width > 0 && size().width() > width; }

QSize ToolRiskPill::sizeFor(int width) const {
    if (!noteWraps(width))
        return size();
    const QSize pill = pillSize();
    const int note = kTagIcon + 4 + textWidth(undoText());
    // As wide as the wider of the two lines, but not beyond `width`. For a pill of 80 by 20 and a
    // note of 76, a width of 150 gives 80 by 44.
    return {std::min(width, std::max(pill.width(), note)), 2 * pill.height() + kLineGap};
}

void ToolRiskPill::paint(QPainter &painter, int width) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Colours colour = colours();
    const QSize pill = pillSize();
    const QFont font = tagFont();
    painter.setFont(font);
    AppTheme::paintContinuous(painter, QRectF(QPointF(0, 0), pill), 6, colour.fill);
    const qreal iconTop = (pill.height() - kTagIcon) / 2.0;
    AppIcons::paint(painter, QRectF(6, iconTop, kTagIcon, kTagIcon), riskIcon(), colour.ink);
    painter.setPen(colour.ink);
    painter.drawText(QRectF(6 + kTagIcon + 4, 0, pill.width(), pill.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     riskText());
    const QString note = undoText();
    if (note.isEmpty()) {
        painter.restore();
        return;
    }
    const QColor muted = AppTheme::current().scheme().onSurfaceVariant;
    // The note follows the pill in the same row, or wraps under it.
    const bool wraps = noteWraps(width);
    const qreal left = wraps ? 0 : pill.width() + kTagGap;
    const qreal top = wraps ? pill.height() + kLineGap : 0;
    AppIcons::paint(painter, QRectF(left, top + iconTop, kTagIcon, kTagIcon), undoIcon(), muted);
    painter.setPen(muted);
    const qreal textLeft = left + kTagIcon + 4;
    // On one line the wrap test has already made sure of the room, so this cuts only a wrapped
    // note, or one painted without a usable width. The lower bound of 0 keeps a very narrow width
    // from turning negative.
    const QString shown = QFontMetrics(font).elidedText(note, Qt::ElideRight, int(qMax<qreal>(0, width - textLeft)));
    painter.drawText(QRectF(textLeft, top, width - textLeft, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter.restore();
}

}  // namespace pelto
