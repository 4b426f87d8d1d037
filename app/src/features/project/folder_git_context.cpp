/*
 * Turns the state of a repository into the text block a conversation opens with. folderGitContext
 * decides whether there is anything to tell, awaits the snapshot from the git client and passes it
 * to gitSnapshotPrompt, which only formats and runs no git itself. No folder, no repository and a
 * git error all end in nullopt, so a caller cannot tell them apart; only the error leaves a line
 * in the log.
 */
#include "features/project/folder_git_context.h"

#include "shared/core/app_log.h"

namespace pelto {

QString gitSnapshotPrompt(const GitSnapshot &snapshot) {
    QStringList lines = {QStringLiteral("<git-status>"),
                         QStringLiteral("The repository as this conversation started. It's a snapshot that doesn't "
                                        "change as you work; run `git status` for how things stand now.")};
    if (snapshot.branch)
        lines.append(QStringLiteral("- Current branch: `") + *snapshot.branch + u'`');
    if (snapshot.defaultBranch)
        lines.append(QStringLiteral("- Main branch, which pull requests usually go to: `") + *snapshot.defaultBranch +
                     u'`');
    if (snapshot.statusLines.isEmpty()) {
        lines.append(QStringLiteral("- Uncommitted changes: none"));
    } else {
        lines.append(QStringLiteral(
            "- Uncommitted changes, some perhaps by the user, which you must leave as they are unless asked:"));
        for (const QString &line : snapshot.statusLines)
            lines.append(QStringLiteral("  ") + line);
        // The listed lines may be a shortened list, and this count covers what was left out. With
        // 45 changed files of which 40 are listed, the block ends its list with "… and 5 more".
        if (snapshot.moreStatusLines > 0)
            lines.append(QStringLiteral("  … and ") + QString::number(snapshot.moreStatusLines) +
                         QStringLiteral(" more"));
    }
    if (!snapshot.recentCommits.isEmpty()) {
        lines.append(QStringLiteral("- Recent commits:"));
        for (const QString &commit : snapshot.recentCommits)
            lines.append(QStringLiteral("  ") + commit);
    }
    lines.append(QStringLiteral("</git-status>"));
    return lines.join(u'\n');
}

QCoro::Task<std::optional<QString>> folderGitContext(std::optional<QString> folder, const GitClient &git, bool wanted) {
    if (!wanted || !folder)
        co_return std::nullopt;
    std::optional<GitSnapshot> snapshot;
    // Git trouble must not stop the conversation from starting, so an exception becomes a log line
    // and no summary.
    try {
        QCoro::Task<std::optional<GitSnapshot>> reading = git.snapshot(*folder);
        snapshot = co_await reading;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to read the repository's status: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    if (!snapshot)
        co_return std::nullopt;
    co_return gitSnapshotPrompt(*snapshot);
}

}  // namespace pelto
