#pragma once
// The git state every screen reaches: the one git client, the desktop's URL opener, and the status,
// history, search, refs and committed text of a folder. Each keyed container is shared by all who
// watch the same key (keys compare by value) and dropped when the last watcher lets go; all of them
// follow the status container of their folder.

#include <QUrl>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "features/git/git_client.h"
#include "features/git/git_query_container.h"
#include "features/git/git_status_container.h"
#include "shared/core/shared_family.h"

namespace pelto {

struct GitLogKey {
    bool all = false;
    QString folder;
    qint64 limit = 0;
    std::optional<QString> path;

    auto tied() const { return std::tie(all, folder, limit, path); }
    bool operator<(const GitLogKey &other) const { return tied() < other.tied(); }
    bool operator==(const GitLogKey &) const = default;
};

struct GitSearchKey {
    bool all = false;
    QString folder;
    std::optional<QString> path;
    QString query;

    auto tied() const { return std::tie(all, folder, path, query); }
    bool operator<(const GitSearchKey &other) const { return tied() < other.tied(); }
    bool operator==(const GitSearchKey &) const = default;
};

struct GitCommittedTextKey {
    QString folder;
    QString path;  // absolute

    auto tied() const { return std::tie(folder, path); }
    bool operator<(const GitCommittedTextKey &other) const { return tied() < other.tied(); }
    bool operator==(const GitCommittedTextKey &) const = default;
};

// Opens a URL in the user's default application for it; false when nothing could.
using OpenUrl = std::function<QCoro::Task<bool>(QUrl url)>;
OpenUrl desktopUrlOpener();

using GitLogContainer = GitQueryContainer<std::vector<GitCommit>>;
using GitRefsContainer = GitQueryContainer<GitRefs>;
using GitCommittedTextContainer = GitQueryContainer<QString>;

class GitProviders {
public:
    explicit GitProviders(std::shared_ptr<const GitClient> git, OpenUrl openUrl = desktopUrlOpener());

    std::shared_ptr<const GitClient> gitClientProvider() const { return git_; }
    const OpenUrl &openUrlProvider() const { return openUrl_; }

    std::shared_ptr<GitStatusContainer> gitStatusProvider(const QString &folder);
    std::shared_ptr<GitLogContainer> gitLogProvider(const GitLogKey &key);
    std::shared_ptr<GitLogContainer> gitSearchProvider(const GitSearchKey &key);
    std::shared_ptr<GitRefsContainer> gitRefsProvider(const QString &folder);
    std::shared_ptr<GitCommittedTextContainer> gitCommittedTextProvider(const GitCommittedTextKey &key);

private:
    std::shared_ptr<const GitClient> git_;
    OpenUrl openUrl_;
    SharedFamily<QString, GitStatusContainer> statuses_;
    SharedFamily<GitLogKey, GitLogContainer> logs_;
    SharedFamily<GitSearchKey, GitLogContainer> searches_;
    SharedFamily<QString, GitRefsContainer> refs_;
    SharedFamily<GitCommittedTextKey, GitCommittedTextContainer> committedTexts_;
};

}  // namespace pelto
