/*
 * Lays out the context card from one snapshot of its inputs: a header figure, a meter, an amount
 * line, a note and a button. The fill worked out at the start steers the rest: without a fraction
 * there is no meter and plain token counts replace the percent, and its warning colours both
 * figure and meters. Nothing here updates later, so changed inputs need a new build.
 */
#include "features/chat/ui/session/context_section.h"

#include <QHBoxLayout>
#include <QLabel>

#include "features/chat/ui/session/context_fill.h"
#include "features/chat/ui/session/session_button.h"
#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_meter.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_localizations.h"
#include "l10n/session_texts.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"

namespace pelto {

namespace {

QString tokens(qint64 count) { return formatTokens(intlLocale(AppLocalizations::current()), count); }

QWidget *padded(QWidget *child, int top, int bottom, bool fill = true) {
    return sessionInset(child, QMargins(8, top, 8, bottom), fill);
}

}  // namespace

SessionSectionContent buildContext(const ContextInputs &inputs, std::function<void()> compact) {
    const SessionTexts texts = SessionTexts::current();
    const ThemeData &theme = AppTheme::current();
    const ContextFill fill = contextFillOf(inputs.tokens, inputs.limit);
    const std::optional<QColor> warning = contextWarningColor(fill.warning, theme.scheme());
    SessionSectionContent content;

    TextStyle figures = sessionFigures(theme);
    if (warning)
        figures.color = *warning;
    auto *figure =
        figuresLine({{fill.fraction ? QString::number(fill.percent) + u'%' : tokens(inputs.tokens), figures}});
    figure->setObjectName(QStringLiteral("contextFigure"));
    QList<QWidget *> summary{figure};
    // The small meter stands in for the big one in the body, so it joins the header just when the
    // card is folded.
    if (fill.fraction && inputs.folded)
        summary << new SessionMiniMeter(*fill.fraction, warning);
    content.trailing = sessionLine(summary, 8);

    if (fill.fraction) {
        // No fraction puts the meter in its running state, since the count is about to change
        // while a summary is being made.
        auto *meter = new SessionMeter(inputs.compacting ? std::nullopt : fill.fraction, warning);
        meter->setObjectName(QStringLiteral("contextMeter"));
        content.body << padded(meter, 6, 8);
    }
    const QString line = fill.fraction ? texts.tokensOf(tokens(inputs.tokens), tokens(inputs.limit))
                                       : texts.contextAbout(tokens(inputs.tokens));
    auto *amount = figuresLine({{line, tinted(sessionFigures(theme), theme.scheme().onSurface)}});
    amount->setObjectName(QStringLiteral("contextAmount"));
    content.body << padded(amount, 2, 2, false);

    QString explanation;
    // The agent is asked about first: an outside agent without a reported window also has a limit
    // below 1, and must not read as auto-summarize being off.
    if (inputs.agent)
        explanation = texts.summarizesItself(externalAgentLabel(*inputs.agent));
    else if (inputs.limit < 1)
        explanation = texts.autoSummarizeOff();
    else
        explanation = texts.summarizedAt(tokens(inputs.limit));
    QLabel *note = sessionNote(explanation);
    note->setObjectName(QStringLiteral("contextNote"));
    content.body << padded(note, 2, 4);

    // The button stays while a summary runs, even if canSummarize has turned false, so that its
    // label can show the progress.
    if (inputs.canSummarize || inputs.compacting) {
        auto *button = new SessionButton(SessionButton::Look::text, session_icons::summarize,
                                         inputs.compacting ? texts.summarizing() : texts.summarizeNow());
        button->setObjectName(QStringLiteral("summarize"));
        button->setEnabled(inputs.canSummarize && !inputs.compacting && inputs.canCompact && compact);
        // The callback is captured by value because the parameter is gone by the time of a click.
        QObject::connect(button, &QAbstractButton::clicked, button, [compact] {
            if (compact)
                compact();
        });
        content.body << sessionInset(button, QMargins(0, 4, 8, 0), false);
    }
    return content;
}

}  // namespace pelto
