#pragma once
// A remote read from its URL as a hosted repository: which service's pages it has and its web
// address, and the page that opens a new pull or merge request for a branch with its fields filled
// in. Pure values and functions.

#include <QString>
#include <QUrl>
#include <optional>

namespace pelto {

enum class GitHost { github, gitlab, bitbucket };

struct GitRemoteRepository {
    GitHost host = GitHost::gitlab;
    QUrl webUrl;  // scheme, host, optional port, "/" owner and name

    // None for a local path or a URL without a repository path. Hosts that name neither GitHub nor
    // Bitbucket are taken for GitLab, as self-hosted servers mostly are.
    static std::optional<GitRemoteRepository> parse(const QString &url);

    // The page that opens a new request from `head` into `base`. Bitbucket's page takes no title
    // or description.
    QUrl newMergeRequestUrl(const QString &head, const QString &base, const QString &title,
                            const QString &description) const;

    bool operator==(const GitRemoteRepository &) const = default;
};

}  // namespace pelto
