#include "agent/tools/search_scope.h"

#include <QDir>
#include <gtest/gtest.h>

#include "agent/tools/secret_paths.h"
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

TEST(SecretPaths, TellsCredentialFilesFromOthers) {
    const std::pair<const char *, bool> cases[] = {
        {"/home/u/.ssh", true},
        {"/home/u/.ssh/config", true},
        {"/p/.docker/config.json", true},
        {"/p/docker/config.json", false},
        {"/p/.env", true},
        {"/p/.ENV", true},
        {"/p/.env.production", true},
        {"/p/.env.local", true},
        {"/p/.env.sample", false},
        {"/p/.env.example", false},
        {"/p/id_ed25519", true},
        {"/p/id_rsa_work", true},
        {"/p/id_ed25519.pub", false},
        {"/p/id_other", false},
        {"/p/tls/server.pem", true},
        {"/p/Cert.PEM", true},
        {"/p/.key", false},
        {"/p/keys.txt", false},
        {"/p/.config/gcloud/x/y", true},
        {"/p/config/gcloud", false},
        {"/p/sub/.netrc", true},
        {"/p/.netrc/inner", false},  // a file row matches only as the last names
        {"/p/.config/pelto/keys.env", true},
        {"", false},
        {"/", false},
    };
    for (const auto &[path, secret] : cases)
        EXPECT_EQ(looksSecret(QString::fromUtf8(path)), secret) << path;
}

}  // namespace
