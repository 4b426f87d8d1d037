#pragma once
// The failures of git operations. Each carries one sentence for the user: git's own error output,
// the reason git could not start, the time-out sentence, or one of the client's own sentences.
// The subclasses let a caller offer the forced form of an operation that git refused.

#include "shared/core/app_error.h"

namespace pelto {

class GitError : public AppError {
public:
    using AppError::AppError;

    // Git refused to commit because no author name or e-mail address is configured: the caller can
    // ask for them, store them with setIdentity and commit again.
    bool isMissingIdentity() const;
};

// `git worktree remove` refused a worktree with changes or untracked files without --force.
class GitDirtyWorktreeError : public GitError {
public:
    using GitError::GitError;
};

// `git branch -d` refused a branch that is not fully merged.
class GitUnmergedBranchError : public GitError {
public:
    using GitError::GitError;
};

}  // namespace pelto
