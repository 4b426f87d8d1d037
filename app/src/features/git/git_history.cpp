/*
 * Derives display and grouping facts from the history records on each call, storing nothing back.
 * The answers rest on how the parsers fill the records, such as the head marks on refs and the
 * all-zero hash of a blamed line.
 */
#include "features/git/git_history.h"

#include <algorithm>

namespace pelto {

namespace {

QString kindName(GitRefKind kind) {
    switch (kind) {
    case GitRefKind::head:
        return QStringLiteral("head");
    case GitRefKind::local:
        return QStringLiteral("local");
    case GitRefKind::remote:
        return QStringLiteral("remote");
    case GitRefKind::tag:
        return QStringLiteral("tag");
    }
    return {};
}

}  // namespace

QString GitRef::toString() const {
    return QStringLiteral("GitRef(%1, %2%3)")
        .arg(kindName(kind), name, pointsToHead ? QStringLiteral(", head") : QString());
}

QString shortGitHash(const QString &hash) { return hash.size() <= 7 ? hash : hash.left(7); }

// Covers both forms: a detached HEAD is a ref of its own kind, while a checked-out branch carries
// the pointsToHead mark.
bool GitCommit::isHead() const {
    return std::any_of(refs.begin(), refs.end(),
                       [](const GitRef &ref) { return ref.kind == GitRefKind::head || ref.pointsToHead; });
}

// "Fix\n\nWhy\n" gives "Why".
QString GitCommitDetails::body() const {
    const qsizetype lineBreak = message.indexOf(u'\n');
    return lineBreak < 0 ? QString() : message.mid(lineBreak + 1).trimmed();
}

std::vector<std::pair<QString, QStringList>> GitRefs::remoteBranchesByRemote() const {
    std::vector<std::pair<QString, QStringList>> byRemote;
    for (const QString &branch : remoteBranches) {
        // Only the first slash divides, so origin/feature/x belongs to origin.
        const qsizetype slash = branch.indexOf(u'/');
        const QString remote = slash < 0 ? branch : branch.left(slash);
        // A linear search over a vector keeps remotes in order of first appearance, which a sorted
        // map would lose.
        auto at =
            std::find_if(byRemote.begin(), byRemote.end(), [&](const auto &entry) { return entry.first == remote; });
        if (at == byRemote.end())
            byRemote.emplace_back(remote, QStringList{branch});
        else
            at->second.append(branch);
    }
    return byRemote;
}

bool GitBlameLine::isUncommitted() const {
    // The empty check is needed because all_of is true for an empty range.
    return !hash.isEmpty() && std::all_of(hash.begin(), hash.end(), [](QChar c) { return c == u'0'; });
}

}  // namespace pelto
