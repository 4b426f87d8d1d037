/*
 * Turns a sum of token usage into a card's content: one summary figure for the header, a row per
 * kind of token, the cost when there is one, and a note. The header and the cost row share the
 * same cost text, so they cannot disagree. Cost and missing prices are judged separately, so a sum
 * can have either, both or neither.
 */
#include "features/chat/ui/session/usage_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>

#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "l10n/session_texts.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"

namespace pelto {

namespace {

const QString kAtLeast = QStringLiteral("≥ ");

QWidget *figureRow(const QString &label, const QString &figure, const QString &name) {
    const ThemeData &theme = AppTheme::current();
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(12);
    // The label takes the spare width and may be elided; the figure beside it keeps its full
    // width.
    layout->addWidget(new SpanLine({{label, sessionMuted(theme)}}), 1);
    layout->addWidget(figuresLine({{figure, tinted(sessionFigures(theme), theme.scheme().onSurface)}}));
    return row;
}

}  // namespace

QString usageCostText(const UsageSum &sum) {
    // An absent cost differs from a cost of zero: zero still gives a figure.
    if (!sum.cost)
        return {};
    return (sum.unpriced ? kAtLeast : QString()) + formatCost(*sum.cost);
}

QString usageFootnote(const UsageSum &sum) {
    const SessionTexts texts = SessionTexts::current();
    QStringList lines;
    // With some replies priced and others not, both notes appear on lines of their own; without a
    // cost the note on list prices is left out.
    if (sum.cost)
        lines << texts.listPricesNote();
    if (sum.unpriced)
        lines << texts.unpricedNote();
    return lines.join(u'\n');
}

SessionSectionContent buildUsage(const UsageSum &sum) {
    const SessionTexts texts = SessionTexts::current();
    const ThemeData &theme = AppTheme::current();
    const TokenUsage &usage = sum.usage;
    SessionSectionContent content;
    // Without a cost the header falls back to input plus output tokens; 1000 in and 200 out count
    // as 1200. Cache reads and writes are not added.
    const QString summary =
        sum.cost ? usageCostText(sum)
                 : texts.tokenCount(formatTokens(intlLocale(AppLocalizations::current()), usage.input + usage.output));
    content.trailing = figuresLine({{summary, sessionFigures(theme)}});
    content.trailing->setObjectName(QStringLiteral("usageSummary"));
    content.body << figureRow(texts.input(), formatCount(usage.input), QStringLiteral("usageInput"));
    content.body << figureRow(texts.output(), formatCount(usage.output), QStringLiteral("usageOutput"));
    // Input and output rows appear even at zero, the cache rows just when they have something to
    // report.
    if (usage.cacheRead > 0)
        content.body << figureRow(texts.readFromCache(), formatCount(usage.cacheRead),
                                  QStringLiteral("usageCacheRead"));
    if (usage.cacheWrite > 0)
        content.body << figureRow(texts.writtenToCache(), formatCount(usage.cacheWrite),
                                  QStringLiteral("usageCacheWrite"));
    if (sum.cost)
        content.body << figureRow(texts.estimatedCost(), usageCostText(sum), QStringLiteral("usageCost"));
    QLabel *note = sessionNote(usageFootnote(sum));
    note->setObjectName(QStringLiteral("usageFootnote"));
    content.body << sessionInset(note, QMargins(8, 6, 8, 0));
    return content;
}

}  // namespace pelto
