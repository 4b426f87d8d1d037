#include "agent/permissions/secret_paths.h"

#include "testing/test_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pelto::permissions;

namespace {

TEST(SecretPaths, LooksSecret) {
    struct Case {
        QString path;
        bool secret;
    };
    const Case cases[] = {
        {"/h/.ssh", true},
        {"/h/.ssh/config", true},
        {"/h/.sshd/x", false},
        {"/h/.config/gcloud/creds.json", true},
        {"/h/.config/gh/hosts.yml", true},
        {"/h/.config/ghost", false},
        {"/h/.config/pelto/keys.env", true},
        {"/h/.netrc", true},
        {"/h/.netrc.bak", false},
        {"/h/.docker/config.json", true},
        {"/p/.env", true},
        {"/p/.ENV", true},
        {"/p/.env.local", true},
        {"/p/.env.example", false},
        {"/p/.env.sample", false},
        {"/p/.env.template", false},
        {"/p/.env.dist", false},
        {"/p/.envrc", true},
        {"/p/.environment", false},
        {"/p/id_rsa", true},
        {"/p/id_ed25519", true},
        {"/p/id_rsa.pub", false},
        {"/p/id_token", false},
        {"/p/server.pem", true},
        {"/p/Server.KEY", true},
        {"/p/store.keystore", true},
        {"/p/keys.txt", false},
        {"/p/src/main.c", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(looksSecret(c.path), c.secret) << c.path.toStdString();
}

TEST(SecretPaths, AccessApprovalFollowsLinksOutOfTheFolder) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "a");
    environment.writeFile("outside/b.txt", "b");
    environment.writeFile("outside/key.txt", "k");
    const QString project = environment.root() + "/p";
    ASSERT_TRUE(QFile::link(environment.root() + "/outside", project + "/linked"));
    ASSERT_TRUE(QFile::link(environment.root() + "/outside/key.txt", project + "/server.txt"));
    EXPECT_FALSE(needsAccessApproval(project + "/a.txt", project));
    EXPECT_FALSE(needsAccessApproval(project + "/missing/x", project));
    EXPECT_TRUE(needsAccessApproval(project + "/linked/b.txt", project));
    EXPECT_TRUE(needsAccessApproval(project + "/server.txt", project));
    EXPECT_TRUE(needsAccessApproval(project + "/../outside/b.txt", project));
    EXPECT_TRUE(needsAccessApproval(project + "/.env", project));
    EXPECT_FALSE(needsAccessApproval(environment.root() + "/outside/b.txt", std::nullopt));
    EXPECT_TRUE(needsAccessApproval(environment.root() + "/outside/.env", std::nullopt));
}

}  // namespace
