// What each card of the session panel shows for the cases that decide its look, built directly
// from the values the panel hands the cards.
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

#include "features/chat/ui/session/background_agents_section.h"
#include "features/chat/ui/session/changes_section.h"
#include "features/chat/ui/session/context_fill.h"
#include "features/chat/ui/session/context_section.h"
#include "features/chat/ui/session/environment_section.h"
#include "features/chat/ui/session/running_time.h"
#include "features/chat/ui/session/session_button.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_meter.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/span_line.h"
#include "features/chat/ui/session/todos_section.h"
#include "features/chat/ui/session/usage_section.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {
namespace {

using tools::TodoItem;
using tools::TodoStatus;

// Owns what a builder made, and reads it back as text.
struct Built {
    // Gives the parentless widgets of a builder an owner. The trailing part may be null, as it is
    // for a changes card without changes, so it is checked first.
    explicit Built(SessionSectionContent content) : content(content) {
        if (content.trailing)
            content.trailing->setParent(&holder);
        for (QWidget *part : content.body)
            part->setParent(&holder);
    }

    // Joins a widget's own text with that of its descendants, depth first and separated by spaces,
    // so a whole row can be compared with one string such as "main 2 1". Arrows and other widgets
    // of types not listed here add nothing. A null widget reads as an empty string, which lets a
    // test compare a part that may be missing without checking for it.
    static QString textOf(QWidget *widget) {
        if (!widget)
            return {};
        QStringList pieces;
        if (auto *line = qobject_cast<SpanLine *>(widget))
            pieces << line->text();
        if (auto *label = qobject_cast<QLabel *>(widget))
            pieces << label->text();
        if (auto *button = qobject_cast<SessionButton *>(widget))
            pieces << button->text();
        if (auto *chip = qobject_cast<SessionChip *>(widget))
            pieces << chip->label();
        // Direct children only, because the recursion goes down itself; a search of all
        // descendants would repeat the deeper texts.
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (const QString text = textOf(child); !text.isEmpty())
                pieces << text;
        return pieces.join(u' ');
    }
    QString trailing() const { return textOf(content.trailing); }
    // Lists the top-level parts in card order, with an empty string for a part that has no object
    // name. A named widget inside a wrapper does not appear here and has to be looked up with
    // find().
    QStringList names() const {
        QStringList names;
        for (QWidget *part : content.body)
            names << part->objectName();
        return names;
    }
    // Has one entry for each body part, so its indexes match those of names().
    QStringList rowTexts() const {
        QStringList texts;
        for (QWidget *part : content.body)
            texts << textOf(part);
        return texts;
    }
    // Returns the first match in card order, trying each body part itself before its descendants.
    // An empty name accepts any widget of the type. The header is not searched; a test that wants
    // something there goes through content.trailing.
    template <typename T>
    T *find(const QString &name = {}) const {
        for (QWidget *part : content.body) {
            if (auto *hit = qobject_cast<T *>(part); hit && (name.isEmpty() || part->objectName() == name))
                return hit;
            if (T *hit = part->findChild<T *>(name))
                return hit;
        }
        return nullptr;
    }

    // Exists before the constructor's body runs, which parents the widgets to it, and deletes them
    // when it is destroyed. Pointers from find() are therefore good only while their Built lives.
    QWidget holder;
    SessionSectionContent content;
};

class SessionCards : public ::testing::Test {
protected:
    // Language and theme are shared by the whole process, so each test sets them anew: the
    // expected texts are English, and colours read from the current theme are the light ones.
    void SetUp() override {
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
    }
};

TEST_F(SessionCards, ContextFillsTurnOrangeAt80AndRedAt95PerCentAndRoundHalvesUp) {
    struct Case {
        qint64 tokens;
        qint64 limit;
        std::optional<double> fraction;
        qint64 percent;
        ContextWarning warning;
    };
    // The pairs sit on either side of a threshold. For 79,999 of 100,000 the percent is 16,099,800
    // / 200,000 = 80 in whole numbers, but 79,999 × 5 = 399,995 stays below 400,000, so there is
    // no warning yet. The last case has the largest limit a qint64 holds, where doubling it would
    // overflow 64 bits.
    const Case cases[] = {
        {79'999, 100'000, 0.79999, 80, ContextWarning::none},        // rounds to 80 but is below it
        {80'000, 100'000, 0.8, 80, ContextWarning::nearlyFull},      // exactly at 0.8
        {94'999, 100'000, 0.94999, 95, ContextWarning::nearlyFull},  // just below 0.95
        {95'000, 100'000, 0.95, 95, ContextWarning::full},           // exactly at 0.95
        {330'000, 400'000, 0.825, 83, ContextWarning::nearlyFull},   // 82.5 % reads 83 %
        {1, 200, 0.005, 1, ContextWarning::none},                    // half a per cent rounds up
        {1, 400, 0.0025, 0, ContextWarning::none},
        {500'000, 400'000, 1.0, 100, ContextWarning::full},  // over the limit fills it
        {-5, 100, 0.0, 0, ContextWarning::none},
        {12'000, 0, std::nullopt, 0, ContextWarning::none},  // no limit, no fraction
        {12'000, -1, std::nullopt, 0, ContextWarning::none},
        {1, std::numeric_limits<qint64>::max(), 0.0, 0, ContextWarning::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(c.tokens).arg(c.limit).toStdString());
        const ContextFill fill = contextFillOf(c.tokens, c.limit);
        // An assertion that ends the test, because the next check dereferences the computed
        // fraction whenever one is expected.
        ASSERT_EQ(fill.fraction.has_value(), c.fraction.has_value());
        if (c.fraction)
            EXPECT_NEAR(*fill.fraction, *c.fraction, 1e-9);
        EXPECT_EQ(fill.percent, c.percent);
        EXPECT_EQ(fill.warning, c.warning);
    }
    // The orange is checked in both themes because it differs between them, while the full level
    // has to be the scheme's own error colour.
    const AppColorScheme &dark = AppTheme::dark().scheme();
    EXPECT_EQ(contextWarningColor(ContextWarning::nearlyFull, dark), QColor("#F0883E"));
    EXPECT_EQ(contextWarningColor(ContextWarning::nearlyFull, AppTheme::light().scheme()), QColor("#B24C00"));
    EXPECT_EQ(contextWarningColor(ContextWarning::full, dark), dark.error);
    EXPECT_EQ(contextWarningColor(ContextWarning::none, dark), std::nullopt);
}

TEST_F(SessionCards, TheContextCardNamesItsLimitOrSaysWhoSummarizes) {
    // The values follow the field order of ContextInputs: tokens, limit, agent, canSummarize,
    // compacting, folded, canCompact. This chat uses the app's own agent, may be summarized and is
    // not busy; the later variants change one or two of these.
    ContextInputs own{330'000, 400'000, std::nullopt, true, false, false, true};
    Built shown(buildContext(own, [] {}));
    EXPECT_EQ(shown.trailing(), QStringLiteral("83%"));
    EXPECT_EQ(Built::textOf(shown.find<SpanLine>(QStringLiteral("contextAmount"))), QStringLiteral("330K of 400K"));
    EXPECT_EQ(Built::textOf(shown.find<QLabel>(QStringLiteral("contextNote"))),
              QStringLiteral("Earlier messages are summarized at 400K."));
    ASSERT_TRUE(shown.find<SessionMeter>());
    EXPECT_NEAR(*shown.find<SessionMeter>()->fraction(), 0.825, 1e-9);
    EXPECT_TRUE(shown.find<SessionButton>()->isEnabled());
    EXPECT_FALSE(shown.find<SessionMiniMeter>()) << "open, the header shows the percent alone";

    ContextInputs folded = own;
    folded.folded = true;
    // Looks into the header directly, since find() covers the body alone. The temporary Built
    // lives until the check has been evaluated.
    EXPECT_TRUE(Built(buildContext(folded, [] {})).content.trailing->findChild<SessionMiniMeter *>());

    // With a limit of 0 there is no fraction, so the header falls back from a percent to the token
    // count and the meter is left out.
    ContextInputs off{120'000, 0, std::nullopt, true, false, false, true};
    Built offShown(buildContext(off, [] {}));
    EXPECT_EQ(offShown.trailing(), QStringLiteral("120K"));
    EXPECT_FALSE(offShown.find<SessionMeter>());
    EXPECT_EQ(Built::textOf(offShown.find<SpanLine>(QStringLiteral("contextAmount"))),
              QStringLiteral("Context: about 120K tokens"));
    EXPECT_EQ(Built::textOf(offShown.find<QLabel>()), QStringLiteral("Auto-summarize is off"));

    // Has no limit either, yet must show the agent's note and not the one about auto-summarize:
    // the agent decides before the limit does.
    ContextInputs outside{50'000, 0, ExternalAgent::codex, false, false, false, true};
    Built outsideShown(buildContext(outside, [] {}));
    EXPECT_EQ(Built::textOf(outsideShown.find<QLabel>()),
              QStringLiteral("Codex summarizes its own context as it fills."));
    EXPECT_FALSE(outsideShown.find<SessionButton>()) << "an outside agent is never summarized from here";

    // While a summary runs canSummarize is false, so it is the compacting flag alone that keeps
    // the button in the card, disabled and with its other label.
    ContextInputs compacting = own;
    compacting.canSummarize = false;
    compacting.compacting = true;
    Built compactingShown(buildContext(compacting, [] {}));
    EXPECT_EQ(compactingShown.find<SessionButton>()->text(), QStringLiteral("Summarizing earlier messages…"));
    EXPECT_FALSE(compactingShown.find<SessionButton>()->isEnabled());
    EXPECT_TRUE(compactingShown.find<SessionMeter>()->running());

    ContextInputs busy = own;
    busy.canCompact = false;
    EXPECT_FALSE(Built(buildContext(busy, [] {})).find<SessionButton>()->isEnabled())
        << "without the page's summarize action the button shows but does nothing";
}

TEST_F(SessionCards, UsageShowsTheCostWithItsCaveatsOrTheTokensWithoutOne) {
    struct Case {
        const char *name;
        UsageSum sum;
        const char *summary;
        bool costRow;
        const char *footnote;
    };
    // The four numbers are input, output, cache read and cache write. The summary adds up to
    // 12,000 + 3,400 = 15,400, shown as 15K.
    const TokenUsage tokens{12'000, 3'400, 0, 0};
    // The first value of each sum is the cost, if there is one, and the bool says that some
    // replies had no price. Together they give four outcomes: an unpriced part turns the cost into
    // a lower bound with "≥" and adds a footnote, and without a cost the tokens take its place.
    const Case cases[] = {
        {"no price at all",
         {std::nullopt, true, tokens},
         "15K tokens",
         false,
         "Some replies' models have no price, so their cost isn't counted."},
        {"nothing to price yet", {std::nullopt, false, tokens}, "15K tokens", false, ""},
        {"every reply priced",
         {0.42, false, tokens},
         "$0.42",
         true,
         "Estimated from list prices; see Settings › Model."},
        {"some replies unpriced",
         {0.42, true, tokens},
         "≥ $0.42",
         true,
         "Estimated from list prices; see Settings › Model.\nSome replies' models have no price, so their cost "
         "isn't counted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Built shown(buildUsage(c.sum));
        EXPECT_EQ(shown.trailing(), QString::fromUtf8(c.summary));
        EXPECT_EQ(shown.names().contains(QStringLiteral("usageCost")), c.costRow);
        // A missing footnote reads as an empty string, so the case that expects none needs no
        // branch of its own.
        EXPECT_EQ(Built::textOf(shown.find<QLabel>(QStringLiteral("usageFootnote"))), QString::fromUtf8(c.footnote));
        EXPECT_FALSE(shown.names().contains(QStringLiteral("usageCacheRead")));
    }
    // With cache counts above zero two more rows appear between output and cost, which puts the
    // cost at index 4. The last, nameless part is the one after the cost row.
    Built cached(buildUsage({0.42, true, {12'000, 3'400, 90'500, 1'200}}));
    EXPECT_EQ(cached.names(),
              QStringList({"usageInput", "usageOutput", "usageCacheRead", "usageCacheWrite", "usageCost", ""}));
    EXPECT_EQ(cached.rowTexts().at(2), QStringLiteral("Read from cache 90,500"));
    EXPECT_EQ(cached.rowTexts().at(4), QStringLiteral("Estimated cost ≥ $0.42"));
}

// Makes a list in working order: the first `done` items are completed, the next is in progress and
// the rest are pending. With 7 and 3, steps 1 to 3 are done and step 4 is in progress; when `done`
// equals `count`, none is in progress.
std::vector<TodoItem> todos(int count, int done) {
    std::vector<TodoItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(
            {QStringLiteral("Step %1").arg(i + 1),
             i < done ? TodoStatus::completed : (i == done ? TodoStatus::inProgress : TodoStatus::pending)});
    return items;
}

TEST_F(SessionCards, OnlyALongTaskListWithSomeDoneHidesItsDoneItems) {
    struct Case {
        int count;
        int done;
        bool toggle;
        int listed;
    };
    // Six items are listed whatever their state; seven is the first length that folds. It does so
    // only if some but not all are done: with 3 of 7 done the toggle appears and 7 − 3 = 4 items
    // stay, while 0 or 7 done would leave nothing to hide or nothing to show.
    const Case cases[] = {
        {6, 0, false, 6}, {6, 3, false, 6}, {6, 6, false, 6}, {7, 0, false, 7}, {7, 3, true, 4}, {7, 7, false, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 items, %2 done").arg(c.count).arg(c.done).toStdString());
        Built shown(buildTodos({todos(c.count, c.done), false}, [] {}));
        EXPECT_EQ(shown.trailing(), QStringLiteral("%1/%2 done").arg(c.done).arg(c.count));
        EXPECT_EQ(shown.names().contains(QStringLiteral("doneToggle")), c.toggle);
        EXPECT_EQ(shown.names().count(QStringLiteral("todo")), c.listed);
    }
    Built opened(buildTodos({todos(7, 3), true}, [] {}));
    // Skips the part ahead of the toggle, so the comparison starts with the toggle's own text.
    EXPECT_EQ(opened.rowTexts().mid(1),
              QStringList({"3 done", "Step 1", "Step 2", "Step 3", "Step 4", "Step 5", "Step 6", "Step 7"}))
        << "opened, the done items stand in their places";
}

// Leaves the counts optional because a file may have none, as the untracked image below does; its
// row then ends after the folder.
GitFileChange change(const char *path, GitFileStatus status, std::optional<qint64> added,
                     std::optional<qint64> removed) {
    GitFileChange file;
    file.path = QString::fromUtf8(path);
    file.status = status;
    file.additions = added;
    file.deletions = removed;
    return file;
}

TEST_F(SessionCards, SixChangedFilesAllShowAndASeventhLeavesFiveAndAMoreRow) {
    std::vector<GitFileChange> files;
    for (int i = 0; i < 7; ++i)
        files.push_back(
            change(QStringLiteral("src/f%1.cpp").arg(i).toUtf8().constData(), GitFileStatus::modified, 1, 0));
    // The iterator pair copies the first six files, so both cards are built from the same list and
    // differ by one file.
    Built six(buildChanges({{files.begin(), files.begin() + 6}, true, true}, {}, {}));
    EXPECT_EQ(six.names().count(QStringLiteral("fileRow")), 6);
    EXPECT_FALSE(six.names().contains(QStringLiteral("moreFiles")));
    // Six files with one addition each make +6. The header keeps its −0, whereas a file's row
    // leaves a zero count out.
    EXPECT_EQ(six.trailing(), QStringLiteral("6 files   +6  −0"));
    Built seven(buildChanges({files, true, true}, {}, {}));
    EXPECT_EQ(seven.names().count(QStringLiteral("fileRow")), 5);
    // Seven files less the five listed leave 2 for the extra row. A seventh file thus takes the
    // sixth one's place as well, since the extra row needs a line too.
    EXPECT_EQ(Built::textOf(seven.find<SessionRow>(QStringLiteral("moreFiles"))), QStringLiteral("2 more"));

    // Without changes a single placeholder part remains, and the header has no trailing widget at
    // all.
    Built clean(buildChanges({{}, true, true}, {}, {}));
    EXPECT_EQ(clean.names(), QStringList({"noChanges"}));
    EXPECT_EQ(clean.content.trailing, nullptr);
}

TEST_F(SessionCards, AChangedFileReadsAsItsLetterNameFolderAndCounts) {
    struct Case {
        GitFileChange file;
        const char *text;
        bool struck;
    };
    // Each case covers one rule: a folder follows the name if there is one, zero and missing
    // counts are dropped, and a deleted file is struck through. A modified file with 0 and 0 shows
    // its letter and name alone.
    const Case cases[] = {
        {change("lib/util/name.cpp", GitFileStatus::renamed, 3, 1), "R name.cpp  lib/util +3 −1", false},
        {change("old.txt", GitFileStatus::deleted, 0, 4), "D old.txt −4", true},
        {change("assets/logo.png", GitFileStatus::untracked, std::nullopt, std::nullopt), "U logo.png  assets", false},
        {change("same.txt", GitFileStatus::modified, 0, 0), "M same.txt", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Built shown(buildChanges({{c.file}, true, true}, {}, {}));
        auto *row = shown.find<SessionRow>(QStringLiteral("fileRow"));
        // Ends the test on a missing row, which the lines below would otherwise dereference.
        ASSERT_TRUE(row);
        EXPECT_EQ(Built::textOf(row), QString::fromUtf8(c.text));
        const auto *title = qobject_cast<SpanLine *>(row->title());
        // Looks at the first span, which holds the file name; the folder text in a later span is
        // not checked for the strike.
        EXPECT_EQ(title->spans().front().style.font.strikeOut(), c.struck);
        EXPECT_EQ(row->toolTipText(), c.file.path + QStringLiteral("\nShow its changes"));
    }
}

TEST_F(SessionCards, TheBranchRowShowsOnlyWhatDiffersFromItsUpstream) {
    struct Case {
        const char *name;
        BranchFacts git;
        bool worktree;
        const char *text;
        const char *toolTip;
        bool copies;
    };
    // The row text omits a count of zero but the tooltip then names both, so 2 ahead and 0 behind
    // reads "main 2" in the row and "0 to pull" in the tooltip. The worktree chip comes after the
    // counts, and a detached HEAD replaces the missing name.
    const Case cases[] = {
        {"ahead only", {QStringLiteral("main"), 2, 0}, false, "main 2", "main\n2 to push · 0 to pull", true},
        {"both ways", {QStringLiteral("main"), 2, 1}, false, "main 2 1", "main\n2 to push · 1 to pull", true},
        {"level in a worktree", {QStringLiteral("pelto/fix"), 0, 0}, true, "pelto/fix Worktree", "pelto/fix", true},
        {"detached", {std::nullopt, 0, 0}, false, "Detached HEAD", "Detached HEAD", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentInputs inputs;
        inputs.folder = QStringLiteral("/srv/app");
        inputs.git = c.git;
        inputs.worktree = c.worktree;
        // The actions are empty functions. The copy button must appear all the same, because it
        // depends on the branch having a name and not on the callback.
        Built shown(buildEnvironment(inputs, {}));
        auto *row = shown.find<SessionRow>(QStringLiteral("branchRow"));
        ASSERT_TRUE(row);
        EXPECT_EQ(Built::textOf(row), QString::fromUtf8(c.text));
        EXPECT_EQ(row->toolTipText(), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(row->actionButton() != nullptr, c.copies);
    }
    EnvironmentInputs bare;
    // The capital letters show that the ".local" ending is dropped whatever its case, leaving
    // "Studio".
    bare.hostName = QStringLiteral("Studio.LOCAL");
    Built noFolder(buildEnvironment(bare, {}));
    EXPECT_EQ(noFolder.names(), QStringList({"computerRow", "folderRow"}))
        << "no agent label, and no branch row without a git status";
    EXPECT_EQ(noFolder.rowTexts(), QStringList({"This computer Studio", "No folder chosen"}));
    // Without a folder there is nothing to open, so the row must not react to a tap.
    EXPECT_FALSE(noFolder.find<SessionRow>(QStringLiteral("folderRow"))->tappable());
}

TEST_F(SessionCards, TheAgentRowNamesTheAppsAgentWithItsModelOrTheOutsideAgent) {
    AiSettings settings;
    settings.provider = AiProvider::anthropic;
    settings.models[AiProvider::anthropic] = QStringLiteral("claude-sonnet-5-5");
    // The expected text takes the model's name from modelLabel() too, so the check covers how the
    // label is put together and not how a model is worded.
    EXPECT_EQ(
        sessionAgentLabel(std::nullopt, &settings),
        QStringLiteral("Pelto · ") + settings.modelLabel(AiProvider::anthropic, QStringLiteral("claude-sonnet-5-5")));
    // Null settings give no label for the app's own agent but do no harm to an outside one, whose
    // label does not depend on them.
    EXPECT_EQ(sessionAgentLabel(std::nullopt, nullptr), std::nullopt);
    EXPECT_EQ(sessionAgentLabel(ExternalAgent::claudeCode, nullptr), QStringLiteral("Claude Code"));
}

// Derives the description from the id and fixes the type, so tooltips can be predicted. Reports
// count as delivered unless a test says otherwise.
runtime::BackgroundAgent agentOf(const char *id, runtime::BackgroundAgentStatus status, bool delivered = true) {
    runtime::BackgroundAgent agent;
    agent.agentId = QString::fromUtf8(id);
    agent.description = QStringLiteral("Look at ") + agent.agentId;
    agent.subagentType = QStringLiteral("explore");
    agent.status = status;
    agent.delivered = delivered;
    return agent;
}

TEST_F(SessionCards, RunningAgentsComeFirstAndOnlyADeliveredReportCanBeCleared) {
    using S = runtime::BackgroundAgentStatus;
    // The running agents are placed between ended ones, so a list that merely kept its order would
    // fail. Expected are the running ones in the order given, 2 and 4, then the ended ones from
    // last to first: 5, 3, 1.
    const std::vector<runtime::BackgroundAgent> agents = {
        agentOf("agent-1", S::completed), agentOf("agent-2", S::running), agentOf("agent-3", S::failed, false),
        agentOf("agent-4", S::running), agentOf("agent-5", S::stopped)};
    QStringList order;
    for (const runtime::BackgroundAgent &agent : listedBackgroundAgents(agents))
        order << agent.agentId;
    EXPECT_EQ(order, QStringList({"agent-2", "agent-4", "agent-5", "agent-3", "agent-1"}));

    Built shown(buildBackgroundAgents(agents, {}));
    EXPECT_EQ(shown.trailing(), QStringLiteral("2 running"));
    // Gives the tooltip of a row's action, or an empty string if the row has no button. The row
    // itself must exist, as it is dereferenced unchecked.
    const auto actionOf = [&](const char *id) {
        const SessionRow *row = shown.find<SessionRow>(QStringLiteral("agent:") + QString::fromUtf8(id));
        return row->actionButton() ? row->actionButton()->toolTip() : QString();
    };
    EXPECT_EQ(actionOf("agent-2"), QStringLiteral("Stop agent"));
    EXPECT_EQ(actionOf("agent-1"), QStringLiteral("Clear"));
    EXPECT_EQ(actionOf("agent-3"), QString()) << "its report has not reached the chat yet";
    EXPECT_EQ(shown.find<SessionRow>(QStringLiteral("agent:agent-3"))->toolTipText(),
              QStringLiteral("agent-3 · explore · Failed"));

    runtime::BackgroundAgent waiting = agentOf("agent-6", S::running);
    // A pending sub-call marks an agent as waiting for approval even though its status is still
    // running; its dot then takes the warning colour.
    waiting.call.subCall = std::make_shared<const ToolCall>();
    EXPECT_TRUE(isWaitingForApproval(waiting));
    Built asking(buildBackgroundAgents({waiting}, {}));
    auto *dot = asking.find<SessionRow>()->findChild<SessionDot *>();
    EXPECT_EQ(dot->colour(), AppTheme::warning(AppTheme::current().scheme()));
    // With none running the header counts the finished agents instead.
    EXPECT_EQ(Built(buildBackgroundAgents({agentOf("agent-7", S::completed)}, {})).trailing(),
              QStringLiteral("1 finished"));
}

}  // namespace
}  // namespace pelto
