/*
 * Runs the providers against real folders and repositories: a plain folder, a repository with a
 * missing commit object, and a healthy one that gains a commit. The containers load
 * asynchronously, so each test keeps the shared pointers it gets, waits for data, and only then
 * reads the values. Log lines are captured, which lets the tests tell an expected none from a git
 * failure that was logged and turned into none.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/git/git_providers.h"
#include "testing/git_test_repository.h"
#include "testing/log_capture.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::waitUntil;

namespace {

template <typename Container>
bool loaded(const std::shared_ptr<Container> &container) {
    // The state's value may be absent while loading, so the tests wait here before they
    // dereference it.
    return waitUntil([&] { return container->state().hasData(); }, 15000);
}

// The order of members matters: the repository's path needs env, and since members are destroyed
// in reverse, the log capture outlives the providers.
struct ProvidersFixture {
    testing_support::TestEnvironment env;
    testing_support::LogCapture log;
    GitProviders providers{std::make_shared<const GitClient>()};
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};
};

TEST(GitProviders, OutsideARepositoryEverythingIsNoneAndNothingIsLogged) {
    ProvidersFixture f;
    // A sibling of the fixture's repository folder, not a folder inside it.
    const QString outside = f.env.root() + QStringLiteral("/plain");
    QDir().mkpath(outside);
    const auto status = f.providers.gitStatusProvider(outside);
    const auto history = f.providers.gitLogProvider({true, outside, 100, std::nullopt});
    const auto search = f.providers.gitSearchProvider({false, outside, std::nullopt, QStringLiteral("x")});
    const auto refs = f.providers.gitRefsProvider(outside);
    const auto text = f.providers.gitCommittedTextProvider({outside, outside + QStringLiteral("/a.txt")});
    ASSERT_TRUE(loaded(status) && loaded(history) && loaded(search) && loaded(refs) && loaded(text));
    // Two optionals are nested: the outer one says the value has loaded, the inner one is none
    // because there is no repository. The dereference removes the outer.
    EXPECT_EQ(*status->state().value, std::nullopt);
    EXPECT_EQ(*history->state().value, std::nullopt);
    EXPECT_EQ(*search->state().value, std::nullopt);
    EXPECT_EQ(*refs->state().value, std::nullopt);
    EXPECT_EQ(*text->state().value, std::nullopt);
    EXPECT_EQ(f.log.lines, QStringList{});
}

TEST(GitProviders, AFailingHistoryIsLoggedAndHoldsNone) {
    ProvidersFixture f;
    f.repo.write("a.txt", "a\n");
    const QString first = f.repo.commitAll("first");
    f.repo.write("a.txt", "b\n");
    f.repo.commitAll("second");
    // The first commit's object is gone: the status still reads, a walk through history does not.
    ASSERT_TRUE(QFile::remove(f.repo.path() + QStringLiteral("/.git/objects/") + first.left(2) + u'/' + first.mid(2)));
    const auto status = f.providers.gitStatusProvider(f.repo.path());
    // The limit of 100 is above the two commits, so the walk has to reach the missing one.
    const auto history = f.providers.gitLogProvider({false, f.repo.path(), 100, std::nullopt});
    ASSERT_TRUE(loaded(status) && loaded(history));
    EXPECT_TRUE(status->state().value->has_value());
    // The container catches the git failure, logs it and holds none, so loaded succeeds here too.
    EXPECT_EQ(*history->state().value, std::nullopt);
    ASSERT_EQ(f.log.lines.size(), 1);
    EXPECT_TRUE(f.log.lines[0].startsWith(QStringLiteral("Failed to read the repository's history: ")))
        << f.log.lines[0].toStdString();
    // Something must follow the fixed opening, namely git's own message.
    EXPECT_GT(f.log.lines[0].size(), QStringLiteral("Failed to read the repository's history: ").size());
}

TEST(GitProviders, ContainersAreSharedPerKeyAndFollowTheStatus) {
    ProvidersFixture f;
    f.repo.write("a.txt", "one\n");
    f.repo.commitAll("first");
    const QString folder = f.repo.path();
    const GitLogKey key{true, folder, 50, std::nullopt};
    const auto history = f.providers.gitLogProvider(key);
    // A fresh key with equal fields finds the container that history keeps alive; below, a limit
    // of 51 instead of 50 is enough to make another one.
    EXPECT_EQ(f.providers.gitLogProvider(GitLogKey{true, folder, 50, std::nullopt}), history);
    EXPECT_NE(f.providers.gitLogProvider(GitLogKey{true, folder, 51, std::nullopt}), history);
    const auto refs = f.providers.gitRefsProvider(folder);
    const auto text = f.providers.gitCommittedTextProvider({folder, folder + QStringLiteral("/a.txt")});
    // This is the same status container the three others already follow, so the refresh below
    // reaches them all.
    const auto status = f.providers.gitStatusProvider(folder);
    ASSERT_TRUE(loaded(history) && loaded(refs) && loaded(text));
    EXPECT_EQ((*history->state().value)->size(), 1u);
    EXPECT_EQ(*text->state().value, QStringLiteral("one\n"));

    f.repo.write("a.txt", "two\n");
    f.repo.commitAll("second");
    f.repo.git({"tag", "v2"});
    // The refresh makes the status signal a change, and each container then runs its query again.
    status->refresh();
    // The three reloads finish independently, so the wait covers all of them and checks hasData
    // before each dereference, as a reload passes through loading.
    ASSERT_TRUE(waitUntil([&] {
        return history->state().hasData() && (*history->state().value)->size() == 2u && refs->state().hasData() &&
               (*refs->state().value)->tags == QStringList{"v2"} && text->state().hasData() &&
               *text->state().value == QStringLiteral("two\n");
    }));
    EXPECT_EQ(f.log.lines, QStringList{});
}

}  // namespace
