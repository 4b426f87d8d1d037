// What each card of the session panel shows and when: the values the cards are built from, worked
// out from the state the panel watches, and the cards built again where those changed.
#include <QSysInfo>

#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/ui/session/background_agents_section.h"
#include "features/chat/ui/session/session_panel_state.h"
#include "features/chat/ui/session/session_section_view.h"
#include "features/chat/ui/session/usage_section.h"
#include "features/terminal/background_tab.h"
#include "l10n/session_texts.h"

namespace pelto {

namespace {

// Works out what every card would show as one Cards value, then rebuilds only the widgets whose
// inputs differ from the last applied value. workOutCards() reads the chat selection, the git
// status, the message figures and the terminal tabs, and leaves a card's optional empty when it
// has nothing to show. applyCards() compares that value with last_, calls buildCard() for shown
// cards that changed, and stores the value as the next baseline. Clicks in a card go to the page's
// callbacks or a controller, or flip a flag and ask for a rebuild.
QString titleOf(SessionSection section, const SessionTexts &texts) {
    switch (section) {
    case SessionSection::todos:
        return texts.tasks();
    case SessionSection::environment:
        return texts.environment();
    case SessionSection::changes:
        return texts.changes();
    case SessionSection::context:
        return texts.context();
    case SessionSection::usage:
        return texts.usage();
    case SessionSection::agents:
        return texts.backgroundAgents();
    case SessionSection::tasks:
        return texts.backgroundTasks();
    case SessionSection::connectors:
    case SessionSection::servers:
        // These sections have no card here. With no default branch, a compiler that checks
        // switches can point out a section added later.
        break;
    }
    return {};
}

}  // namespace

// applyCards() walks this list and looks up views_ and dividers_ with at(), which throws for a
// section that has no entry, so a section added here needs both.
const std::vector<SessionSection> &sessionDisplayOrder() {
    static const std::vector<SessionSection> order = {
        SessionSection::todos, SessionSection::environment, SessionSection::changes, SessionSection::context,
        SessionSection::usage, SessionSection::agents,      SessionSection::tasks};
    return order;
}

// The environment card is unconditional; every other one needs its optional set. The order repeats
// sessionDisplayOrder() by hand: applyCards() only tests membership, but it keeps this list as
// shown_, so the two orders have to agree.
std::vector<SessionSection> SessionPanel::Cards::shown() const {
    std::vector<SessionSection> sections;
    if (todos)
        sections.push_back(SessionSection::todos);
    sections.push_back(SessionSection::environment);
    if (changes)
        sections.push_back(SessionSection::changes);
    if (context)
        sections.push_back(SessionSection::context);
    if (usage)
        sections.push_back(SessionSection::usage);
    if (agents)
        sections.push_back(SessionSection::agents);
    if (tasks)
        sections.push_back(SessionSection::tasks);
    return sections;
}

// Const although it updates figures_, which is a mutable cache. selection_ is dereferenced
// unchecked, so it has to be set before the first call.
SessionPanel::Cards SessionPanel::workOutCards() const {
    const Selection &chat = *selection_;
    const AiSettings &settings = settings_.settings();
    const AiSettings switched = settings.usingModel(chat.model);
    const std::optional<ExternalAgent> agent = externalAgentFromId(chat.agent);
    std::optional<GitStatus> status;
    // Two layers can be empty: the load may have no value yet, or its value may hold no status.
    // Either way the branch facts and the changes card are left out. A value held beside an error
    // is ignored, while one held in any other phase is still used.
    if (status_ && status_->state().phase != GitAsyncValue<std::optional<GitStatus>>::Phase::error &&
        status_->state().value)
        status = *status_->state().value;
    Cards cards;

    // Only the messages that changed since the last rebuild are read: a streamed reply rebuilds
    // several times a second, whatever the chat's length.
    figures_.update(chat.messages);
    // An empty task list counts as no list, so the card goes away instead of standing empty.
    if (std::optional<std::vector<tools::TodoItem>> todos = figures_.latestTodos(); todos && !todos->empty())
        cards.todos = TodosInputs{std::move(*todos), showDone_};

    EnvironmentInputs &environment = cards.environment;
    environment.agentLabel = sessionAgentLabel(agent, &switched);
    environment.hostName = QSysInfo::machineHostName();
    environment.folder = chat.folder;
    // Negative counts are raised to 0: ahead 2 with behind -1 becomes 2 and 0.
    if (status)
        environment.git =
            BranchFacts{status->branch, std::max<qint64>(0, status->ahead), std::max<qint64>(0, status->behind)};
    environment.worktree = chat.worktree.has_value();
    environment.canOpenFolder = chat.folder && callbacks_.onOpenFolder;
    environment.canShowChanges = status && callbacks_.onShowChanges;

    // The card depends on a known status, not on there being files, so an empty file list still
    // gives a card. The callbacks enter as flags because std::function values cannot be compared
    // with each other; a callback added or taken away then makes the card differ and be rebuilt.
    if (status)
        cards.changes =
            ChangesInputs{status->files, bool(callbacks_.onShowFileChanges), bool(callbacks_.onShowChanges)};

    if (!chat.messages.empty()) {
        ContextInputs context;
        context.tokens = figures_.contextTokens();
        // With an external agent the limit is the window found in the messages, and a missing or
        // negative one becomes 0. Otherwise it is the compaction threshold of the chat's own
        // model, taken from the switched settings.
        context.limit = agent ? std::max<qint64>(0, figures_.contextWindow().value_or(0)) : switched.compactAtTokens();
        context.agent = agent;
        context.canSummarize = !agent && figures_.summarizable() && !chat.generating;
        context.compacting = chat.compacting;
        // The fold is part of this card's inputs, so folding it rebuilds its content. The other
        // cards' inputs are filled without it, and they fold through setExpanded() alone.
        context.folded = sections_.isFolded(SessionSection::context);
        context.canCompact = callbacks_.onCompact && !chat.busy;
        cards.context = context;
    }

    const UsageSum usage = figures_.usage(&settings);
    // Only input and output tokens decide whether the card shows.
    if (usage.usage.input + usage.usage.output != 0)
        cards.usage = usage;

    if (!chat.agents.empty())
        cards.agents = chat.agents;

    std::vector<ProcessPtr> processes;
    // Ordinary terminal tabs fail the cast and are skipped. Finished processes are collected too,
    // so the card stays while their tabs are open, even when nothing runs any more.
    for (const std::shared_ptr<TerminalTab> &tab : tabs_.state().tabs)
        if (const auto background = std::dynamic_pointer_cast<BackgroundTab>(tab))
            processes.push_back(background->process());
    if (!processes.empty())
        cards.tasks = splitBackgroundTasks(processes, showFinished_);
    return cards;
}

// The optional behind the section must be set, since it is dereferenced unchecked; applyCards()
// ensures this by building shown cards only. The page's callbacks are looked up in callbacks_ at
// the moment of the click, not copied into the card, so a card already built follows a later
// change of them.
void SessionPanel::buildCard(SessionSection section, const Cards &cards) {
    SessionSectionView *view = views_.at(section);
    SessionSectionContent content;
    switch (section) {
    case SessionSection::todos:
        content = buildTodos(*cards.todos, [this] {
            showDone_ = !showDone_;
            scheduleRebuild(true);
        });
        break;
    case SessionSection::environment:
        content = buildEnvironment(
            cards.environment,
            EnvironmentActions{[this] {
                                   if (callbacks_.onOpenFolder)
                                       callbacks_.onOpenFolder();
                               },
                               [this] {
                                   if (callbacks_.onShowChanges)
                                       callbacks_.onShowChanges();
                               },
                               [this](const QString &text, const QString &done) { copy(text, done); }});
        break;
    case SessionSection::changes:
        content = buildChanges(
            *cards.changes,
            [this](const QString &path) {
                if (callbacks_.onShowFileChanges)
                    callbacks_.onShowFileChanges(path);
            },
            [this] {
                if (callbacks_.onShowChanges)
                    callbacks_.onShowChanges();
            });
        break;
    case SessionSection::context:
        content = buildContext(*cards.context, [this] {
            if (callbacks_.onCompact)
                callbacks_.onCompact();
        });
        break;
    case SessionSection::usage:
        content = buildUsage(*cards.usage);
        break;
    case SessionSection::agents:
        content = buildBackgroundAgents(
            *cards.agents, BackgroundAgentActions{[this](const QString &id) {
                                                      // The click does not wait for the agent to stop: the
                                                      // task is dropped when the handler returns, and its
                                                      // result is not looked at here.
                                                      QCoro::Task<void> stopping = chats_.stopBackgroundAgent(id);
                                                      Q_UNUSED(stopping);
                                                  },
                                                  [this](const QString &id) { chats_.removeBackgroundAgent(id); }});
        break;
    case SessionSection::tasks:
        content = buildBackgroundTasks(*cards.tasks, BackgroundTaskActions{[this](int id) {
                                                                               if (callbacks_.onShowTerminalTab)
                                                                                   callbacks_.onShowTerminalTab(id);
                                                                           },
                                                                           [](const ProcessPtr &process) {
                                                                               // Dropped in the same way, so the reply of stop() is
                                                                               // not read here.
                                                                               QCoro::Task<Json> stopping =
                                                                                   process->stop();
                                                                               Q_UNUSED(stopping);
                                                                           },
                                                                           [this](int id) { tabs_.close(id); },
                                                                           [this] {
                                                                               showFinished_ = !showFinished_;
                                                                               scheduleRebuild(true);
                                                                           }});
        break;
    case SessionSection::connectors:
    // Neither is in sessionDisplayOrder(), so applyCards() does not ask for them.
    case SessionSection::servers:
        return;
    }
    view->setTitle(titleOf(section, SessionTexts::current()));
    view->setTrailing(content.trailing);
    view->setBody(content.body);
    ++cardBuilds_;
}

void SessionPanel::applyCards(const Cards &cards) {
    // The first pass, and any pass while the panel is not visible, sets the folds without
    // animation.
    const bool animate = last_ != nullptr && isVisible();
    const auto changed = [&](SessionSection section) {
        // With no baseline every shown card is built. Clearing last_ is therefore enough to force
        // a full rebuild.
        if (!last_)
            return true;
        switch (section) {
        case SessionSection::todos:
            return cards.todos != last_->todos;
        case SessionSection::environment:
            return cards.environment != last_->environment;
        case SessionSection::changes:
            return cards.changes != last_->changes;
        case SessionSection::context:
            return cards.context != last_->context;
        case SessionSection::usage:
            return cards.usage != last_->usage;
        case SessionSection::agents:
            return cards.agents != last_->agents;
        case SessionSection::tasks:
            return cards.tasks != last_->tasks;
        case SessionSection::connectors:
        case SessionSection::servers:
            break;
        }
        return false;
    };
    const std::vector<SessionSection> shown = cards.shown();
    bool first = true;
    for (SessionSection section : sessionDisplayOrder()) {
        SessionSectionView *view = views_.at(section);
        const bool show = std::find(shown.begin(), shown.end(), section) != shown.end();
        // A hidden card keeps its old widgets. When its data returns, last_ holds an empty
        // optional for it, the comparison differs, and it is built anew before it is shown.
        if (show && changed(section))
            buildCard(section, cards);
        // Read before setVisible() below changes it. isHidden() reflects the card's own flag, not
        // whether its parents are visible. A card that is only now appearing takes its fold at
        // once instead of animating.
        const bool wasShown = !view->isHidden();
        // Runs for unchanged cards too, so a fold toggled elsewhere takes effect without building
        // the card.
        view->setExpanded(!sections_.isFolded(section), animate && wasShown);
        view->setVisible(show);
        dividers_.at(section)->setVisible(show && !first);
        if (show)
            first = false;
    }
    shown_ = shown;
    // Replaced only after the loop, because changed() compares against the previous value.
    last_ = std::make_unique<Cards>(cards);
}

}  // namespace pelto
