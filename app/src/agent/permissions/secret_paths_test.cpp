#include "agent/permissions/secret_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretPaths, KnowsCredentialFilesKeysAndEnvFilesWhereverTheyLie) {
    const struct {
        const char *path;
        bool secret;
    } cases[] = {
        {"/home/u/.ssh", true},
        {"/home/u/.ssh/config", true},           // inside a credential folder
        {"/p/vendored/.ssh/known_hosts", true},  // a folder row matches anywhere
        {"/home/u/.config/gh/hosts.yml", true},  // a two-name folder row
        {"/home/u/.config/ghost", false},        // names, not prefixes
        {"/p/.docker/config.json", true},        // a file row, as the last names
        {"/p/docker/config.json", false},
        {"/p/.docker/config.json/x", false},  // a file row does not cover what follows it
        {"/home/u/.NETRC", true},             // letter case is ignored
        {"/p/.env", true},
        {"/p/.env.production", true},
        {"/p/.env.local", true},
        {"/p/.env.sample", false},
        {"/p/.env.example", false},
        {"/p/.environment", false},
        {"/p/id_ed25519", true},
        {"/p/id_ed25519_work", true},
        {"/p/id_ed25519.pub", false},
        {"/p/id_token", false},
        {"/p/tls/server.pem", true},
        {"/p/Cert.PEM", true},
        {"/p/.key", false},  // a dot only at the start is no ending
        {"/p/notes.keys", false},
        {"/h/.sshd/x", false},
        {"/h/.config/gcloud/creds.json", true},
        {"/h/.config/pelto/keys.env", true},
        {"/h/.netrc.bak", false},
        {"/p/.env.template", false},
        {"/p/.env.dist", false},
        {"/p/.envrc", true},
        {"/p/Server.KEY", true},
        {"/p/store.keystore", true},
        {"/p/keys.txt", false},
        {"/p/id_rsa_work", true},
        {"/p/id_other", false},
        {"/p/.config/gcloud/x/y", true},
        {"/p/config/gcloud", false},
        {"/p/sub/.netrc", true},
        {"/p/.netrc/inner", false},  // a file row matches only as the last names
        {"", false},
        {"/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::looksSecret(QString::fromUtf8(c.path)), c.secret) << c.path;
}

TEST(SecretPaths, HidesFourteenHomeEntriesFromCommands) {
    const QStringList &hidden = pelto::hiddenHomePaths();
    ASSERT_EQ(hidden.size(), 14);
    EXPECT_EQ(hidden.first(), ".ssh");
    EXPECT_EQ(hidden.last(), ".vault-token");
    EXPECT_FALSE(hidden.contains(".npmrc"));
}

}  // namespace
