/*
 * Builds, on first demand, the containers that screens watch for a folder or key. Each history,
 * search, refs or committed-text container is given the shared status container of its folder and
 * a query; it runs the query when that status names a repository, and again after each status
 * change. The lambda passed to watch captures by reference and so must run before watch returns,
 * while the query outlives the call and captures what it needs by value.
 */
#include "features/git/git_providers.h"

#include <QDesktopServices>

namespace pelto {

OpenUrl desktopUrlOpener() {
    return [](QUrl url) -> QCoro::Task<bool> { co_return QDesktopServices::openUrl(url); };
}

GitProviders::GitProviders(std::shared_ptr<const GitClient> git, OpenUrl openUrl)
    : git_(std::move(git)), openUrl_(std::move(openUrl)) {}

std::shared_ptr<GitStatusContainer> GitProviders::gitStatusProvider(const QString &folder) {
    return statuses_.watch(folder, [&] { return new GitStatusContainer(git_, folder); });
}

std::shared_ptr<GitLogContainer> GitProviders::gitLogProvider(const GitLogKey &key) {
    return logs_.watch(key, [&] {
        // The key is copied into the query, which the container stores and runs again long after
        // the caller's key may be gone.
        GitLogContainer::Query query = [key](std::shared_ptr<const GitClient> git,
                                             GitStatus status) -> QCoro::Task<std::optional<std::vector<GitCommit>>> {
            QCoro::Task<std::vector<GitCommit>> reading =
                git->log(status.root, key.all ? GitLogScope::allRefs : GitLogScope::head, key.limit, key.path);
            // The list is wrapped in an optional, so a history without commits is an empty list
            // and stays distinct from none.
            co_return co_await reading;
        };
        // The container holds this shared pointer, so the folder's status lives at least as long
        // as its history.
        return new GitLogContainer(git_, gitStatusProvider(key.folder), std::move(query),
                                   QStringLiteral("Failed to read the repository's history: "));
    });
}

std::shared_ptr<GitLogContainer> GitProviders::gitSearchProvider(const GitSearchKey &key) {
    return searches_.watch(key, [&] {
        // The search passes no limit to git, as its key has none.
        GitLogContainer::Query query = [key](std::shared_ptr<const GitClient> git,
                                             GitStatus status) -> QCoro::Task<std::optional<std::vector<GitCommit>>> {
            QCoro::Task<std::vector<GitCommit>> searching =
                git->searchLog(status.root, key.query, key.all ? GitLogScope::allRefs : GitLogScope::head, key.path);
            co_return co_await searching;
        };
        return new GitLogContainer(git_, gitStatusProvider(key.folder), std::move(query),
                                   QStringLiteral("Failed to search the repository's history: "));
    });
}

std::shared_ptr<GitRefsContainer> GitProviders::gitRefsProvider(const QString &folder) {
    return refs_.watch(folder, [&] {
        GitRefsContainer::Query query = [](std::shared_ptr<const GitClient> git,
                                           GitStatus status) -> QCoro::Task<std::optional<GitRefs>> {
            QCoro::Task<GitRefs> reading = git->refs(status.root);
            co_return co_await reading;
        };
        return new GitRefsContainer(git_, gitStatusProvider(folder), std::move(query),
                                    QStringLiteral("Failed to read the repository's branches: "));
    });
}

std::shared_ptr<GitCommittedTextContainer> GitProviders::gitCommittedTextProvider(const GitCommittedTextKey &key) {
    return committedTexts_.watch(key, [&] {
        // Only the absolute path is needed, so the status goes unused here; it still decides
        // whether and when the query runs.
        GitCommittedTextContainer::Query query = [path = key.path](std::shared_ptr<const GitClient> git,
                                                                   GitStatus) -> QCoro::Task<std::optional<QString>> {
            QCoro::Task<std::optional<QString>> reading = git->committedText(path);
            co_return co_await reading;
        };
        // Without a failure line a git failure becomes the container's error instead of a logged
        // none, so a watcher can tell it from a file that has no committed text.
        return new GitCommittedTextContainer(git_, gitStatusProvider(key.folder), std::move(query), std::nullopt);
    });
}

}  // namespace pelto
