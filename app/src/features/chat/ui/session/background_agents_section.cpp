/*
 * Turns a list of background agents into a card: a count for the header and one row per agent.
 * `buildBackgroundAgents` takes the order from `listedBackgroundAgents` and hands each agent to
 * `agentRow`, which picks the dot, the figures, the tooltip and at most one hover action. The dot
 * and the tooltip both ask `isWaitingForApproval` before they look at the status, so colour and
 * words agree. A row reflects the agent as it was when the row was built.
 */
#include "features/chat/ui/session/background_agents_section.h"

#include <algorithm>

#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_locale.h"
#include "l10n/session_texts.h"

namespace pelto {

namespace {

using runtime::BackgroundAgent;
using runtime::BackgroundAgentStatus;

bool isRunning(const BackgroundAgent &agent) { return agent.status == BackgroundAgentStatus::running; }

// The result is a function of the scheme, so the colour is looked up in whichever scheme is passed
// in, while the case itself is settled here from the agent's present status.
SessionDot::Colour dotColour(const BackgroundAgent &agent) {
    // A waiting agent also has the status `running`, so this test has to come before the switch or
    // the warning colour would not be reached.
    if (isWaitingForApproval(agent))
        return [](const AppColorScheme &scheme) { return AppTheme::warning(scheme); };
    switch (agent.status) {
    case BackgroundAgentStatus::running:
        return [](const AppColorScheme &scheme) { return sessionOk(scheme); };
    case BackgroundAgentStatus::completed:
        return [](const AppColorScheme &scheme) { return scheme.outline; };
    case BackgroundAgentStatus::failed:
        return [](const AppColorScheme &scheme) { return scheme.error; };
    case BackgroundAgentStatus::stopped:
        // Stopped agents share the return after the switch, which also gives the function a result
        // for a value outside the enumerators.
        break;
    }
    return [](const AppColorScheme &scheme) { return scheme.outlineVariant; };
}

QString statusText(const BackgroundAgent &agent, const SessionTexts &texts) {
    if (isWaitingForApproval(agent))
        return texts.waitingForApproval();
    switch (agent.status) {
    case BackgroundAgentStatus::running:
        return texts.running();
    case BackgroundAgentStatus::completed:
        return texts.finished();
    case BackgroundAgentStatus::failed:
        return texts.failed();
    case BackgroundAgentStatus::stopped:
        break;
    }
    return texts.stopped();
}

QWidget *agentRow(const BackgroundAgent &agent, const BackgroundAgentActions &actions, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    SessionRowParts parts;
    parts.leading = new SessionDot(dotColour(agent));
    parts.title = new SpanLine({{agent.description, sessionTitle(theme)}});
    const qint64 uses = agent.toolUses();
    parts.trailing = figuresLine({{texts.toolCount(uses, formatCount(uses)), sessionFigures(theme)}});
    parts.toolTip =
        agent.agentId + QStringLiteral(" · ") + agent.subagentType + QStringLiteral(" · ") + statusText(agent, texts);
    // The agent passed in is an element of a temporary list, so the handlers below capture copies
    // of the id and the callback instead of a reference to it.
    const QString id = agent.agentId;
    // A running agent offers stop, an ended one without a report offers clear, and an ended one
    // for which `hasReport()` is true gets no hover action.
    if (isRunning(agent))
        parts.hoverAction = SessionRowAction{session_icons::stop, texts.stopAgent(), [stop = actions.stop, id] {
                                                 if (stop)
                                                     stop(id);
                                             }};
    else if (!agent.hasReport())
        parts.hoverAction = SessionRowAction{session_icons::close, texts.clear(), [remove = actions.remove, id] {
                                                 if (remove)
                                                     remove(id);
                                             }};
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("agent:") + id);
    return row;
}

}  // namespace

bool isWaitingForApproval(const BackgroundAgent &agent) { return isRunning(agent) && agent.call.subCall != nullptr; }

std::vector<BackgroundAgent> listedBackgroundAgents(const std::vector<BackgroundAgent> &agents) {
    std::vector<BackgroundAgent> listed;
    // Two passes keep the order within each group: for A running, B completed, C running, D
    // failed, the first pass gives A, C and the reverse pass adds D, B.
    std::copy_if(agents.begin(), agents.end(), std::back_inserter(listed), isRunning);
    std::copy_if(agents.rbegin(), agents.rend(), std::back_inserter(listed),
                 [](const BackgroundAgent &agent) { return !isRunning(agent); });
    return listed;
}

SessionSectionContent buildBackgroundAgents(const std::vector<BackgroundAgent> &agents,
                                            const BackgroundAgentActions &actions) {
    const SessionTexts texts = SessionTexts::current();
    // Decides which count the header shows: with 2 of 5 agents running it gives the 2 running,
    // with none running it gives all 5 as finished, failed and stopped ones included.
    const qint64 running = std::count_if(agents.begin(), agents.end(), isRunning);
    SessionSectionContent content;
    content.trailing = figuresLine({{running > 0 ? texts.runningCount(formatCount(running))
                                                 : texts.finishedCount(formatCount(qint64(agents.size()))),
                                     sessionFigures(AppTheme::current())}});
    for (const BackgroundAgent &agent : listedBackgroundAgents(agents))
        content.body << agentRow(agent, actions, texts);
    return content;
}

}  // namespace pelto
