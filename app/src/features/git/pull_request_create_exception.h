#pragma once
// The failure of creating a pull or merge request with the hosting service's command-line program,
// with why the program could not do it when that is known, so the dialog can offer the way out.

#include <optional>

#include "shared/core/app_error.h"

namespace pelto {

enum class PullRequestCliProblem { missing, signedOut, problem };

class PullRequestCreateException : public AppError {
public:
    // `message` may be empty.
    explicit PullRequestCreateException(const QString &message,
                                        std::optional<PullRequestCliProblem> problem = std::nullopt)
        : AppError(message), problem_(problem) {}

    std::optional<PullRequestCliProblem> problem() const { return problem_; }

private:
    std::optional<PullRequestCliProblem> problem_;
};

}  // namespace pelto
