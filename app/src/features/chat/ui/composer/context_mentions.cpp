/*
 * Decides which context mentions a typed query offers and turns a picked one into text, or into a
 * problem saying why there is none. For a terminal, terminalFor chooses the tab, terminalText
 * flattens its rows into one string, and readContextMention takes such a string and cuts it down
 * with terminalTail. The two git kinds run as coroutines that first resolve the repository's top
 * and then ask GitClient for a diff. They let GitError escape, and readContextMention turns it
 * into the failed problem. No state is kept between calls.
 */
#include "features/chat/ui/composer/context_mentions.h"

#include <QStringList>

#include "features/git/git_client.h"
#include "features/git/git_error.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "shared/core/file_paths.h"
#include "shared/core/text_trim.h"

namespace pelto {

namespace {

// A diff of nothing but blanks counts as no changes, so neither git kind attaches blank text.
bool blankDiff(QStringView text) { return trimBlanks(text).isEmpty(); }

// Falls back to the folder itself when no top is found, so a folder outside any repository still
// reaches the later git calls. Both references must outlive the task; the callers ensure this by
// holding the client and the folder in their own coroutine frames while they wait.
QCoro::Task<QString> mentionRepositoryTop(const GitClient &git, const QString &folder) {
    QCoro::Task<std::optional<QString>> finding = git.topLevel(folder);
    const std::optional<QString> top = co_await finding;
    co_return top.value_or(folder);
}

// The client and the folder come by value so that the coroutine frame owns them across each
// suspension, even if the caller lets go of its own. The diff is taken at the top, so a mention
// made in a subfolder covers the whole repository.
QCoro::Task<ContextMentionContent> readDiffMention(std::shared_ptr<const GitClient> git, QString folder) {
    QCoro::Task<QString> finding = mentionRepositoryTop(*git, folder);
    const QString top = co_await finding;
    QCoro::Task<QString> reading = git->reviewDiff(top);
    QString diff = co_await reading;
    if (blankDiff(diff))
        co_return ContextMentionContent{ContextMentionProblem::noChanges, std::nullopt};
    co_return ContextMentionContent{std::nullopt, std::move(diff)};
}

// The base is looked up first because without it there is nothing to compare with. Being on the
// base is checked before the diff, so that case gets its own problem instead of noChanges.
QCoro::Task<ContextMentionContent> readBranchMention(std::shared_ptr<const GitClient> git, QString folder) {
    QCoro::Task<QString> finding = mentionRepositoryTop(*git, folder);
    const QString top = co_await finding;
    QCoro::Task<std::optional<QString>> basing = git->defaultBranch(top);
    const std::optional<QString> base = co_await basing;
    if (!base)
        co_return ContextMentionContent{ContextMentionProblem::noBaseBranch, std::nullopt};
    QCoro::Task<std::optional<QString>> naming = git->currentBranch(top);
    // With no current branch name the base check is skipped and the diff alone decides. The slash
    // in the suffix test makes it match a whole path part: "main" matches "origin/main" but not
    // "origin/domain".
    const std::optional<QString> current = co_await naming;
    // The default branch may be known only as the remote's ("origin/main" for "main").
    if (current && (*current == *base || base->endsWith(u'/' + *current)))
        co_return ContextMentionContent{ContextMentionProblem::onBaseBranch, std::nullopt};
    QCoro::Task<QString> reading = git->reviewDiff(top, *base);
    const QString diff = co_await reading;
    if (blankDiff(diff))
        co_return ContextMentionContent{ContextMentionProblem::noChanges, std::nullopt};
    // arg() fills in the heading before the diff is joined on, so a "%1" inside the diff stays as
    // it is.
    co_return ContextMentionContent{
        std::nullopt, QStringLiteral("Changes on this branch since it split from %1:\n").arg(*base) + diff};
}

}  // namespace

QString contextMentionName(ContextMention kind) {
    switch (kind) {
    case ContextMention::diff:
        return QStringLiteral("diff");
    case ContextMention::branch:
        return QStringLiteral("branch");
    case ContextMention::terminal:
        return QStringLiteral("terminal");
    case ContextMention::process:
        return QStringLiteral("process");
    }
    return {};
}

// The inverse of contextMentionName, and exact: "diff" is found, "Diff" is not. A new kind must
// also stand in kContextMentions, or neither this lookup nor the matching sees it.
std::optional<ContextMention> contextMentionNamed(const QString &name) {
    for (const ContextMention kind : kContextMentions)
        if (contextMentionName(kind) == name)
            return kind;
    return std::nullopt;
}

QString contextMentionProblemName(ContextMentionProblem problem) {
    switch (problem) {
    case ContextMentionProblem::noChanges:
        return QStringLiteral("noChanges");
    case ContextMentionProblem::noBaseBranch:
        return QStringLiteral("noBaseBranch");
    case ContextMentionProblem::onBaseBranch:
        return QStringLiteral("onBaseBranch");
    case ContextMentionProblem::emptyTerminal:
        return QStringLiteral("emptyTerminal");
    case ContextMentionProblem::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::vector<ContextMention> matchingContextMentions(const QString &query, bool terminalAtHand, bool inRepository) {
    const QString lowered = query.toLower();
    std::vector<ContextMention> kinds;
    for (const ContextMention kind : kContextMentions) {
        // Only the query is lowered, so the names themselves must stay lower case. An empty query
        // is a prefix of every name and offers each kind the situation allows.
        if (!contextMentionName(kind).startsWith(lowered))
            continue;
        const bool git = kind == ContextMention::diff || kind == ContextMention::branch;
        if ((git && !inRepository) || (kind == ContextMention::terminal && !terminalAtHand))
            continue;
        kinds.push_back(kind);
    }
    return kinds;
}

// The result is null when no tab matches and there is no active one, so callers must check it.
std::shared_ptr<TerminalTab> terminalFor(const TerminalTabs &tabs, const QString &folder) {
    const std::shared_ptr<TerminalTab> active = tabs.active();
    if (active && isInsideFolder(active->folder(), folder))
        return active;
    for (auto tab = tabs.tabs.rbegin(); tab != tabs.tabs.rend(); ++tab)
        if (*tab && isInsideFolder((*tab)->folder(), folder))
            return *tab;
    return active;
}

QString terminalText(const TerminalModel &terminal) {
    QString text;
    for (int line = 0; line < terminal.lineCount(); ++line) {
        text += terminal.lineText(line);
        // The last row gets no line break, and a wrapped row gets none either: rows "ab"
        // (continued), "cd" and "ef" give "abcd\nef".
        if (line + 1 < terminal.lineCount() && !terminal.continuesOnNext(line))
            text += u'\n';
    }
    return text;
}

QString terminalTail(const QString &text) {
    const QStringList lines = text.split(u'\n');
    // The views point into the strings of `lines`, which must stay alive and unchanged until the
    // tail is joined.
    std::vector<QStringView> kept;
    kept.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        kept.push_back(trimBlanksEnd(line));
    qsizetype end = qsizetype(kept.size());
    while (end > 0 && kept[size_t(end - 1)].isEmpty())
        --end;
    qsizetype start = 0;
    while (start < end && kept[size_t(start)].isEmpty())
        ++start;
    start = std::max(start, end - kTerminalTailLines);
    QString tail;
    for (qsizetype i = start; i < end; ++i) {
        if (i > start)
            tail += u'\n';
        tail += kept[size_t(i)];
    }
    // The newest characters are kept, so the first line left may begin in its middle. The marker
    // line comes on top of the 80,000 characters.
    if (tail.size() > kTerminalTailCharacters)
        tail = QStringLiteral("… (earlier output cut)\n") + tail.right(kTerminalTailCharacters);
    return tail;
}

QCoro::Task<ContextMentionContent> readContextMention(ContextMention kind, QString folder,
                                                      std::shared_ptr<const GitClient> git,
                                                      std::optional<QString> terminal) {
    // The tasks are awaited inside the try because a GitError surfaces at the co_await. Handing
    // the task back unawaited would let it pass this catch. Other exceptions go on to the caller.
    try {
        switch (kind) {
        case ContextMention::diff: {
            QCoro::Task<ContextMentionContent> reading = readDiffMention(git, folder);
            co_return co_await reading;
        }
        case ContextMention::branch: {
            QCoro::Task<ContextMentionContent> reading = readBranchMention(git, folder);
            co_return co_await reading;
        }
        case ContextMention::terminal: {
            // No terminal and a terminal with only blanks both end in an empty tail, and so in the
            // same problem.
            QString tail = terminal ? terminalTail(*terminal) : QString();
            if (tail.isEmpty())
                co_return ContextMentionContent{ContextMentionProblem::emptyTerminal, std::nullopt};
            co_return ContextMentionContent{std::nullopt, std::move(tail)};
        }
        case ContextMention::process:
            break;
        }
    } catch (const GitError &) {
        co_return ContextMentionContent{ContextMentionProblem::failed, std::nullopt};
    }
    // Reached for a process: neither a problem nor a text.
    co_return ContextMentionContent{};
}

}  // namespace pelto
