#include "agent/tools/search_scope.h"

#include <QDir>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

using namespace pelto::tools;

TEST(SearchScope, ResolvesTheFolderOfACall) {
    testing_support::TestEnvironment environment;
    const QString home = environment.home();
    struct Case {
        std::optional<QString> path;
        std::optional<QString> working;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("."), QStringLiteral("/w/p"), QStringLiteral("/w/p")},
        {QStringLiteral("  "), QStringLiteral("/w/p"), QStringLiteral("/w/p")},
        {std::nullopt, QStringLiteral("/w/p/"), QStringLiteral("/w/p")},
        {std::nullopt, std::nullopt, home},
        {QStringLiteral(" src/../lib "), QStringLiteral("/w/p"), QStringLiteral("/w/p/lib")},
        {QStringLiteral("/"), QStringLiteral("/w/p"), QStringLiteral("/")},
        {QStringLiteral("/work/project/"), QStringLiteral("/w/p"), QStringLiteral("/work/project")},
        {QStringLiteral("~"), QStringLiteral("/w/p"), home},
        {QStringLiteral("~/notes"), QStringLiteral("/w/p"), home + "/notes"},
        {QStringLiteral("~x"), QStringLiteral("/w/p"), QStringLiteral("/w/p/~x")},
        {QStringLiteral("a"), std::nullopt, home + "/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)").toStdString());
        EXPECT_EQ(resolveSearchFolder(c.path, c.working), c.expected);
    }
    environment.setVariable("HOME", "");
    environment.setVariable("USERPROFILE", "");
    EXPECT_EQ(resolveSearchFolder(std::nullopt, std::nullopt), QDir::currentPath());
}

TEST(SearchScope, BoundsTheResultCount) {
    const std::pair<qint64, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {200, 200}, {1000, 1000}, {5000, 1000}};
    for (const auto &[limit, expected] : cases)
        EXPECT_EQ(clampLimit(limit), expected) << limit;
}

}  // namespace
