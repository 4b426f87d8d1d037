#pragma once
// A git client over a temporary repository made with real git, for the client's tests. Included by
// test files only.

#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto::git_testing {

struct GitClientFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    testing_support::GitTestRepository repo{env.root() + QStringLiteral("/repo")};

    GitStatus status() const { return testing_support::runTask(git.status(repo.path())).value_or(GitStatus{}); }
    GitFileChange file(const QString &path) const {
        for (const GitFileChange &each : status().files) {
            if (each.path == path)
                return each;
        }
        ADD_FAILURE() << path.toStdString() << " is not in the status";
        return {};
    }
};

}  // namespace pelto::git_testing
