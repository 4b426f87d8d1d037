/*
 * Builds the environment card as a column of rows: the agent if its label is known, the computer,
 * the folder, and the branch if there is a git status. Each row builder fills a SessionRowParts,
 * moves it into a new SessionRow and names that row so it can be found again. Callbacks are copied
 * into the rows, so the actions passed in need not outlive the build. The agent's label is worked
 * out separately and arrives through the inputs.
 */
#include "features/chat/ui/session/environment_section.h"

#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_paths.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_locale.h"
#include "l10n/session_texts.h"

namespace pelto {

namespace {

constexpr int kHostNameRoom = 140;
constexpr int kArrowSize = 12;

SpanLine *titleLine(const QString &text) { return new SpanLine({{text, sessionTitle(AppTheme::current())}}); }

QWidget *agentRow(const QString &label, const SessionTexts &texts) {
    SessionRowParts parts;
    parts.glyph = session_icons::agent;
    parts.title = titleLine(label);
    parts.toolTip = texts.agentTooltip();
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("agentRow"));
    return row;
}

QWidget *computerRow(const QString &hostName, const SessionTexts &texts) {
    SessionRowParts parts;
    parts.glyph = session_icons::computer;
    parts.title = titleLine(texts.thisComputer());
    // A host name that comes out empty leaves the row without a trailing part, not with a blank
    // one.
    const QString shown = shownHostName(hostName);
    if (!shown.isEmpty()) {
        auto *name = new SpanLine({{shown, sessionMuted(AppTheme::current())}});
        // Caps the width a long host name can take from the title.
        name->setMaximumWidth(kHostNameRoom);
        parts.trailing = name;
    }
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("computerRow"));
    return row;
}

QWidget *folderRow(const EnvironmentInputs &inputs, const EnvironmentActions &actions, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    SessionRowParts parts;
    parts.glyph = session_icons::folder;
    // Without a folder the row keeps its place but gets no tooltip, tap or copy action.
    if (!inputs.folder) {
        parts.title = new SpanLine({{texts.noFolderChosen(), sessionMuted(theme)}});
    } else {
        const QString folder = *inputs.folder;
        // The last path part is the title and its parent follows muted, so /srv/app leads with
        // "app"; the tooltip keeps the full path.
        parts.title = new SpanLine({{pathBaseName(folder), sessionTitle(theme)},
                                    {QStringLiteral(" · ") + tildePath(pathParent(folder)), sessionMuted(theme)}});
        parts.toolTip = folder;
        if (inputs.canOpenFolder)
            parts.onTap = actions.openFolder;
        // The path and toast text are captured by value, since the click comes after this
        // function's locals are gone. An empty copy callback makes the click do nothing.
        parts.hoverAction = SessionRowAction{session_icons::copy, texts.copyPath(),
                                             [copy = actions.copy, folder, done = texts.copiedPath()] {
                                                 if (copy)
                                                     copy(folder, done);
                                             }};
    }
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("folderRow"));
    return row;
}

// Needs inputs.git to be set, as it is dereferenced unchecked; buildEnvironment calls it under
// that condition.
QWidget *branchRow(const EnvironmentInputs &inputs, const EnvironmentActions &actions, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    const BranchFacts &git = *inputs.git;
    const QString title = git.branch.value_or(texts.detachedHead());
    SessionRowParts parts;
    parts.glyph = session_icons::branch;
    parts.title = titleLine(title);
    QList<QWidget *> marks;
    const auto secondary = [](const AppColorScheme &scheme) { return sessionSecondary(scheme); };
    if (git.ahead > 0) {
        marks << new SessionGlyph(session_icons::ahead, kArrowSize, secondary)
              << figuresLine({{formatCount(git.ahead), sessionFigures(theme)}});
        // The count was appended after its arrow, so back() is the count, and the name lands on
        // the number and not on the glyph.
        marks.back()->setObjectName(QStringLiteral("ahead"));
    }
    if (git.behind > 0) {
        marks << new SessionGlyph(session_icons::behind, kArrowSize, secondary)
              << figuresLine({{formatCount(git.behind), sessionFigures(theme)}});
        marks.back()->setObjectName(QStringLiteral("behind"));
    }
    if (inputs.worktree)
        marks << new SessionChip(texts.worktree());
    if (!marks.isEmpty())
        parts.trailing = sessionLine(marks, 3);
    parts.toolTip = title;
    // One difference is enough to list both counts: 2 ahead and 0 behind adds "2 to push · 0 to
    // pull", while a level branch shows its name alone.
    if (git.ahead > 0 || git.behind > 0)
        parts.toolTip += u'\n' + texts.toPushToPull(formatCount(git.ahead), formatCount(git.behind));
    if (inputs.canShowChanges)
        parts.onTap = actions.showChanges;
    // A detached HEAD has no branch name to copy, and its title is a translated text, so the copy
    // action is left out.
    if (git.branch)
        parts.hoverAction =
            SessionRowAction{session_icons::copy, texts.copyBranchName(),
                             [copy = actions.copy, branch = *git.branch, done = texts.copiedBranch(*git.branch)] {
                                 if (copy)
                                     copy(branch, done);
                             }};
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("branchRow"));
    return row;
}

}  // namespace

// An outside agent is answered before the settings are looked at, so they may be null for it.
std::optional<QString> sessionAgentLabel(const std::optional<ExternalAgent> &agent, const AiSettings *settings) {
    if (agent)
        return externalAgentLabel(*agent);
    if (!settings)
        return std::nullopt;
    return QStringLiteral("Pelto · ") +
           settings->modelLabel(settings->provider, settings->modelFor(settings->provider));
}

SessionSectionContent buildEnvironment(const EnvironmentInputs &inputs, const EnvironmentActions &actions) {
    const SessionTexts texts = SessionTexts::current();
    SessionSectionContent content;
    if (inputs.agentLabel)
        content.body << agentRow(*inputs.agentLabel, texts);
    content.body << computerRow(inputs.hostName, texts);
    content.body << folderRow(inputs, actions, texts);
    if (inputs.git)
        content.body << branchRow(inputs, actions, texts);
    return content;
}

}  // namespace pelto
