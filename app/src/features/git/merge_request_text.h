#pragma once
// What the merge-request writer needs around the model: the branch and remote a request starts
// from, the prompts that ask for a title and description, and the reading of the reply. Pure
// functions.

#include <QString>
#include <optional>

#include "features/git/git_status.h"

namespace pelto {

struct MergeRequestSource {
    QString branch;  // the branch's name on the remote
    QString remote;
    bool operator==(const MergeRequestSource &) const = default;
};

struct MergeRequestText {
    QString description;
    QString title;
    bool operator==(const MergeRequestText &) const = default;
};

// None on a detached HEAD or without remotes. The upstream's remote when it has one, else the local
// branch on "origin" or the first remote.
std::optional<MergeRequestSource> mergeRequestSource(const GitStatus &status);

QString mergeRequestLanguageInstruction(const std::optional<QString> &language);
// `instructions`: the repository's own, added when not blank.
QString mergeRequestSystemPrompt(const std::optional<QString> &instructions, const std::optional<QString> &language);
QString mergeRequestPrompt(const QString &changes);
// The first line is the title, without a Markdown heading mark or a "Title:" label; the rest the
// description.
MergeRequestText parseMergeRequest(const QString &reply);

}  // namespace pelto
