/*
 * Checks the path tests that reading depends on, then the verdicts built from them. A fixture lays
 * out a project, a folder beside it and a link between the two, and most tests run a table of
 * named cases over it. The later tests feed hand-made rules into the permission object and compare
 * the kind of verdict, the texts given back and the path taken from a call's input.
 */
#include "agent/permissions/read_permissions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/permissions/path_access.h"
#include "testing/test_environment.h"

namespace {

using pelto::AllowTool;
using pelto::AskForTool;
using pelto::RefuseTool;

// A project with a secret, a link that leaves it, and a folder outside it.
struct Fixture {
    // Must stay the first member: the two paths below are initialized from it, and members are
    // initialized in the order they are declared.
    testing_support::TestEnvironment environment;
    // The capital letter matters, since one case below spells the folder in lower case and expects
    // it to count as a different place.
    QString project = environment.root() + "/Project";
    QString outside = environment.root() + "/outside";

    Fixture() {
        environment.writeFile("Project/src/main.cpp", "int main() {}\n");
        environment.writeFile("Project/.env", "TOKEN=x\n");
        environment.writeFile("outside/notes.txt", "notes\n");
        environment.writeFile("outside/.env.local", "TOKEN=y\n");
        environment.writeFile("home/.ssh/id_x", "key\n");
        // Made last, because the project folder that holds the link comes into being with the
        // files written above. The first argument is the target, the second the name of the link.
        QFile::link(outside, project + "/linked");
    }
};

TEST(PathAccess, AsksForSecretsAndForWhatLiesOutsideTheProjectOnceLinksAreResolved) {
    Fixture f;
    const struct {
        const char *name;
        QString path;
        std::optional<QString> folder;
        bool needsApproval;
    } cases[] = {
        {"a file of the project", f.project + "/src/main.cpp", f.project, false},
        {"a missing file of the project", f.project + "/src/new.cpp", f.project, false},
        {"dots that climb out", f.project + "/src/../../outside/notes.txt", f.project, true},
        {"a link that leaves the project", f.project + "/linked/notes.txt", f.project, true},
        {"letter case differs from the folder", f.environment.root() + "/project/src/main.cpp", f.project, true},
        {"a sibling whose name extends the folder's", f.project + "s/x", f.project, true},
        {"a secret inside the project", f.project + "/.env", f.project, true},
        {"a secret reached through a link", f.project + "/linked/.env.local", f.project, true},
        {"no folder, an ordinary file", f.outside + "/notes.txt", std::nullopt, false},
        {"no folder, a secret", f.environment.home() + "/.ssh/id_x", std::nullopt, true},
    };
    // From Project/src, two steps up lead to the root, so src/../../outside/notes.txt ends in the
    // outside folder. The sibling case gives Projects/x, which starts with the folder's text but
    // is not inside it, so comparing bare prefixes would fail here. With no folder, nothing counts
    // as outside and only the secret needs approval.
    for (const auto &c : cases)
        EXPECT_EQ(pelto::needsAccessApproval(c.path, c.folder), c.needsApproval) << c.name;
}

TEST(PathAccess, ASecretIsKnownByItsNameOrByWhereItsLinkLeads) {
    Fixture f;
    // The new link sits in the project beside its target, so nothing but following it tells that
    // settings.txt is a secret.
    QFile::link(f.project + "/.env", f.project + "/settings.txt");
    const struct {
        const char *name;
        QString path;
        bool secret;
    } cases[] = {
        {"a secret by its name", f.project + "/.env", true},
        {"a secret's name in a missing folder", f.environment.root() + "/gone/.env", true},
        {"a harmless name linked to a secret", f.project + "/settings.txt", true},
        {"a secret's name reached through a folder link", f.project + "/linked/.env.local", true},
        {"an ordinary file through a folder link", f.project + "/linked/notes.txt", false},
        {"an ordinary file", f.project + "/src/main.cpp", false},
    };
    // Both the name and the target have to be looked at. The file in the missing folder can't be
    // followed anywhere, so its name alone must do, while settings.txt is given away only by its
    // target. Passing through a link is not enough by itself, as linked/notes.txt shows.
    for (const auto &c : cases)
        EXPECT_EQ(pelto::isSecretPath(c.path), c.secret) << c.name;
}

TEST(PathAccess, NeverTakesTheHomeFolderOrItsAncestorsAsAProject) {
    // The home folder is passed in as an argument, so the cases don't depend on the machine's real
    // one.
    const QString home = "/home/ann";
    const struct {
        std::optional<QString> folder;
        std::optional<QString> project;
    } cases[] = {
        {"/home/ann", std::nullopt},  {"/home/ann/", std::nullopt},         {"/home", std::nullopt},
        {"/", std::nullopt},          {"/home/ann/code", "/home/ann/code"}, {"/home/anna", "/home/anna"},
        {"/Home/ann", "/Home/ann"},  // another folder on Linux
        {std::nullopt, std::nullopt},
    };
    // A trailing slash does not hide the home folder, and a folder that contains it is turned down
    // as well. A folder whose name merely extends that of the home folder stays a project.
    for (const auto &c : cases)
        EXPECT_EQ(pelto::projectFolderOf(c.folder, home), c.project) << c.folder.value_or("none").toStdString();
}

// Whatever the callback leaves alone stays unset and matches nothing, so a case turns on just the
// rules it names.
pelto::ReadRules rulesWith(std::function<void(pelto::ReadRules &)> set) {
    pelto::ReadRules rules;
    set(rules);
    return rules;
}

std::function<bool(const QString &)> endsWith(const QString &suffix) {
    // The suffix is captured by value because the matcher is called after this function has
    // returned.
    return [suffix](const QString &path) { return path.endsWith(suffix); };
}

TEST(ReadPermissions, RulesDecideFirstAndSecretsNeedTheUsersOwnAllowRule) {
    Fixture f;
    const auto noRules = [](pelto::ReadRules &) {};
    // This and the next rule use the same pattern and differ only in who wrote it: from the
    // project, .env is still asked about; from the user, it is read.
    const auto projectAllowsEnv = [](pelto::ReadRules &r) { r.allowedByProject = endsWith(".env"); };
    const auto userAllowsEnv = [](pelto::ReadRules &r) { r.allowedByUser = endsWith(".env"); };
    // Both matchers hit the same file, so the verdict shows which of them is looked at first.
    const auto denyAndAllow = [](pelto::ReadRules &r) {
        r.denies = endsWith("main.cpp");
        r.allowedByUser = endsWith("main.cpp");
    };
    const auto asksMain = [](pelto::ReadRules &r) { r.asks = endsWith("main.cpp"); };
    // A relative entry is resolved against the project folder: ../outside seen from Project is the
    // fixture's outside folder.
    const auto outsideIsAdditional = [](pelto::ReadRules &r) { r.additionalDirectories = {"../outside"}; };
    const auto projectAllowsOutside = [](pelto::ReadRules &r) { r.allowedByProject = endsWith("notes.txt"); };
    // The order must follow the alternatives of ToolPermission, because the check below compares
    // these values with the variant's index.
    enum Verdict { allow, ask, refuse };
    const struct {
        const char *name;
        std::function<void(pelto::ReadRules &)> rules;
        const char *tool;
        QString path;  // empty: no path in the input
        bool autoRun;
        Verdict verdict;
    } cases[] = {
        {"a project file", noRules, "readFile", "src/main.cpp", false, allow},
        {"outside the project", noRules, "readFile", f.outside + "/notes.txt", false, ask},
        {"outside, with auto-run", noRules, "readFile", f.outside + "/notes.txt", true, allow},
        {"through a link, with auto-run", noRules, "readFile", "linked/notes.txt", true, allow},
        {"through a link", noRules, "readFile", "linked/notes.txt", false, ask},
        {"a project secret, with auto-run", noRules, "readFile", ".env", true, ask},
        {"a home secret, with auto-run", noRules, "readFile", "~/.ssh/id_x", true, ask},
        {"a search in a secret folder, with auto-run", noRules, "grep", "~/.ssh", true, ask},
        {"a search of the project", noRules, "grep", "", false, allow},
        {"a search outside", noRules, "glob", f.outside, false, ask},
        {"the project's allow rule on a secret", projectAllowsEnv, "readFile", ".env", true, ask},
        {"the user's allow rule on a secret", userAllowsEnv, "readFile", ".env", false, allow},
        {"the project's allow rule outside", projectAllowsOutside, "readFile", f.outside + "/notes.txt", false, allow},
        {"deny wins over allow", denyAndAllow, "readFile", "src/main.cpp", true, refuse},
        {"an ask rule asks even with auto-run", asksMain, "readFile", "src/main.cpp", true, ask},
        {"an additional directory", outsideIsAdditional, "readFile", f.outside + "/notes.txt", false, allow},
        {"a secret in an additional directory", outsideIsAdditional, "readFile", f.outside + "/.env.local", true, ask},
    };
    // Most secret cases run with auto-run on purpose. It would silence the question for an
    // ordinary path, so the expected ask can only come from the path being a secret.
    for (const auto &c : cases) {
        const pelto::ReadPermissions permissions(f.project, [&c] { return rulesWith(c.rules); });
        // Starts as an empty object rather than null, so that a search without a path falls back
        // to the project folder instead of having no path.
        Json input = Json::object();
        if (!c.path.isEmpty())
            input["path"] = c.path;
        const pelto::ToolPermission verdict = permissions.check(c.tool, input, c.autoRun);
        EXPECT_EQ(verdict.index(), size_t(c.verdict)) << c.name;
    }
}

TEST(ReadPermissions, TellsTheModelWhatWasDeclinedOrRefused) {
    Fixture f;
    const pelto::ReadPermissions permissions(
        f.project, [] { return rulesWith([](pelto::ReadRules &r) { r.denies = endsWith("main.cpp"); }); });
    // The nested braces build a JSON object with the single key path.
    const pelto::ToolPermission refused = permissions.check("readFile", {{"path", "src/main.cpp"}}, false);
    ASSERT_TRUE(std::holds_alternative<RefuseTool>(refused));
    // Comparing the whole serialized output pins the declined flag and the key order too. The
    // message names the resolved path, although the call gave a relative one.
    EXPECT_EQ(pelto::toJsonBytes(std::get<RefuseTool>(refused).output),
              "{\"declined\":true,\"error\":\"The user's permission rules deny reading " +
                  (f.project + "/src/main.cpp").toUtf8() + ", so it wasn't read. Don't try to read it another way.\"}");
    // Asking already carries the output to use if the user says no, so its text can be checked
    // without any dialog.
    const pelto::ToolPermission asked = permissions.check("readFile", {{"path", f.outside + "/notes.txt"}}, false);
    ASSERT_TRUE(std::holds_alternative<AskForTool>(asked));
    EXPECT_EQ(std::get<AskForTool>(asked).declinedOutput["error"],
              "The user declined to let you read " + (f.outside + "/notes.txt").toStdString() + ".");
}

TEST(ReadPermissions, RefusesASubagentWhereItsChatWouldAsk) {
    Fixture f;
    // No file named denied.txt is ever written: the rule works on the path, whether or not
    // something is there.
    const pelto::ReadPermissions permissions(
        f.project, [] { return rulesWith([](pelto::ReadRules &r) { r.denies = endsWith("denied.txt"); }); });
    const QString askedText = "The user's rules ask before " + f.project +
                              "/.env is read, and you can't ask, so it wasn't read. Say so in your report, and the "
                              "agent who asked can read it with the user's approval.";
    // Auto-run is on, yet the read is refused, since a secret would be asked about even then.
    const std::optional<Json> secret = permissions.refusal("readFile", {{"path", ".env"}}, true);
    // Has to be fatal, because the next line dereferences the optional.
    ASSERT_TRUE(secret);
    EXPECT_EQ((*secret)["error"], askedText.toStdString());
    EXPECT_TRUE(permissions.refusal("readFile", {{"path", "denied.txt"}}, true));
    // This line and the next differ only in auto-run: without it the outside file would be asked
    // about and so is refused, with it the read goes ahead.
    EXPECT_TRUE(permissions.refusal("readFile", {{"path", f.outside + "/notes.txt"}}, false));
    EXPECT_FALSE(permissions.refusal("readFile", {{"path", f.outside + "/notes.txt"}}, true));
    EXPECT_FALSE(permissions.refusal("readFile", {{"path", "src/main.cpp"}}, false));
    // Tools that do not read are not this check's to refuse.
    EXPECT_FALSE(permissions.refusal("writeFile", {{"path", ".env"}}, false));
}

TEST(ReadPermissions, FindsThePathACallReads) {
    // The folder is not created by this test, since finding the path needs no file to exist.
    const pelto::ReadPermissions permissions(QString("/work/p"), [] { return pelto::ReadRules{}; });
    const pelto::ReadPermissions noFolder(std::nullopt, [] { return pelto::ReadRules{}; });
    EXPECT_EQ(permissions.pathOf("readFile", {{"path", "a/../b.txt"}}), "/work/p/b.txt");
    // A blank or non-string path leaves readFile with nothing to read, while grep without one,
    // further down, gets the working folder.
    EXPECT_EQ(permissions.pathOf("readFile", {{"path", "  "}}), std::nullopt);
    EXPECT_EQ(permissions.pathOf("readFile", {{"path", 3}}), std::nullopt);
    EXPECT_EQ(permissions.pathOf("readFile", Json::array()), std::nullopt);
    EXPECT_EQ(permissions.pathOf("grep", Json::object()), "/work/p");
    EXPECT_EQ(permissions.pathOf("listDirectory", {{"path", "/etc"}}), "/etc");
    // With neither a path nor a working folder there is nothing to fall back to.
    EXPECT_EQ(noFolder.pathOf("glob", Json::object()), std::nullopt);
}

}  // namespace
