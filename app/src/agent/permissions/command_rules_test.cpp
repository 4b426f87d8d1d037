/*
 * Tables of shell command lines are run through the functions that judge a command, with one
 * expectation for each row. The first and third tests write files through a TestEnvironment first
 * and pass a folder under its root, so globs and relative words resolve against files the test
 * controls. The second needs no disk, since it pairs command text with rule text. Each failure
 * message prints the command, which is the way to find the failing row in a loop.
 */
#include "agent/permissions/command_rules.h"

#include "testing/test_environment.h"

#include <gtest/gtest.h>

using namespace pelto::permissions;
using testing_support::TestEnvironment;

namespace {

// Quotes a present value so that an empty prefix and no prefix read differently in a failure
// message.
std::string show(const std::optional<QString> &text) { return text ? "\"" + text->toStdString() + "\"" : "none"; }

// The commands a reply judges, with the rules it holds: which need the user's approval and which
// allow rule the approval card would offer afterwards.
TEST(CommandRules, DecidesApprovalAndOffersAPrefix) {
    TestEnvironment environment;
    // The glob rows depend on these files: `*.md` expands to README.md and notes.md in the
    // project, but in keys it also reaches id_rsa.md, so the same command needs approval there.
    environment.writeFile("p/README.md", "# p\n");
    environment.writeFile("p/notes.md", "n\n");
    environment.writeFile("p/src/main.c", "int main;\n");
    environment.writeFile("keys/README.md", "k\n");
    environment.writeFile("keys/id_rsa.md", "not really a key, but named like one\n");
    environment.writeFile("other/file", "x\n");
    const QString project = environment.root() + "/p";
    const QString keys = environment.root() + "/keys";

    // Prefixes match word by word from the start, so "git status" allows `git status` but not `git
    // -C repo status`, whose second word is -C. The exact entry allows `make   test`, where extra
    // spaces do not count, but not `make test all`.
    const QStringList prefixes = {"ls", "grep", "cat", "find", "sort", "echo", "git status", "rg"};
    const QStringList exact = {"make test"};
    const QStringList ask = {"git push"};
    // The last two fields have defaults, so most rows stop after the suggestion; an empty folder
    // stands for the project.
    struct Case {
        QString command;
        bool needsApproval;
        std::optional<QString> suggested;
        bool autoRun = false;
        QString folder = {};
    };
    // The two answers are independent. `ls | grep x` runs unasked because both segments start with
    // an allowed prefix, yet offers nothing because it holds an operator; `cat ../other/file`
    // needs approval, yet still offers "cat". With autoRun the empty command passes, while `git -C
    // repo push` is still caught by the ask rule "git push". `echo {}` is literal text, unlike
    // {a,b} and {1..3}, which a shell may expand.
    const Case cases[] = {
        {"", true, std::nullopt},
        {"   ", true, std::nullopt},
        {"", false, std::nullopt, true},
        {"git -C repo push", true, std::nullopt, true},
        {"git push", true, std::nullopt},
        {"ls | grep x", false, std::nullopt},
        {"ls > out.txt", true, std::nullopt},
        {"echo $(date)", true, std::nullopt},
        {"echo `date`", true, std::nullopt},
        {"cat README.md", false, "cat"},
        {"cat ../other/file", true, "cat"},
        {"cat ~/.ssh/id_rsa", true, "cat"},
        {"cat ~bob/x", true, "cat"},
        {"cat $HOME/x", true, "cat"},
        {"cat ${X}", true, "cat"},
        {"cat *.md", false, "cat"},
        {"cat *.md", true, "cat", false, keys},
        {"cat src/*.c", false, "cat"},
        {"cat 'READ ME.md'", false, "cat"},
        {"find . -name x", false, "find"},
        {"find . -delete", true, "find"},
        {"sort -no out.txt", true, "sort"},
        {"sort --out=x", true, "sort"},
        {"sort -n notes.md", false, "sort"},
        {"rg --pre=cat x", true, "rg"},
        {"git status", false, "git status"},
        {"git -C repo status", true, "git"},
        {"make   test", false, "make"},
        {"make test all", true, "make"},
        {"echo {a,b}", true, std::nullopt},
        {"echo {1..3}", true, std::nullopt},
        {"echo {}", false, "echo"},
        {"echo $'a'", true, std::nullopt},
        {"ls \\\n  -la", false, std::nullopt},
        {"ls -la", false, "ls"},
        {"ls && rm -rf x", true, std::nullopt},
        {"npm run build --watch", true, "npm run build"},
        {"npm install lodash", true, "npm install"},
        {"npm run", true, std::nullopt},
        {"uv run", true, std::nullopt},
        {"fvm flutter test", true, "fvm flutter test"},
        {"bun x tsc", true, "bun x tsc"},
        {"cargo run --release", true, std::nullopt},
        {"python3 x.py", true, std::nullopt},
        {"./build.sh", true, std::nullopt},
        {"sudo ls", true, std::nullopt},
        {"cat 'unterminated", true, std::nullopt},
    };
    for (const Case &c : cases) {
        const CommandApprovalInput input{prefixes, exact, ask, c.autoRun, c.folder.isEmpty() ? project : c.folder};
        EXPECT_EQ(commandNeedsApproval(c.command, input), c.needsApproval) << c.command.toStdString();
        EXPECT_EQ(suggestedAllowRule(c.command), c.suggested)
            << c.command.toStdString() << " offered " << show(suggestedAllowRule(c.command));
    }
}

TEST(CommandRules, MatchesDenyAndAskRulesLoosely) {
    struct Case {
        QString command;
        QStringList rules;
        bool matches;
    };
    // Rules are compared as whole words after quotes and escapes are resolved: hex 72 and octal
    // 162 both spell "r", while "format" merely contains the letters "rm". Option words are not
    // regrouped, so "rm -rf" misses `rm -r -f x`. In `git log --grep push` the word "log" breaks
    // the run that "git push" needs, whereas git's global options are skipped. Blank rules match
    // nothing.
    const Case cases[] = {
        {"rm x", {"rm"}, true},
        {"/bin/rm x", {"rm"}, true},
        {"sudo rm x", {"rm"}, true},
        {"bash -c 'rm x'", {"rm"}, true},
        {"r''m x", {"rm"}, true},
        {"\"r\"m x", {"rm"}, true},
        {"$'\\x72m' x", {"rm"}, true},
        {"$'\\162\\155' x", {"rm"}, true},
        {"$'\\u0072m' x", {"rm"}, true},
        {"cd x && sudo /bin/rm -f y", {"rm"}, true},
        {"echo ok\nrm y", {"rm"}, true},
        {"format disk", {"rm"}, false},
        {"rm -r -f x", {"rm -rf"}, false},
        {"rm -rf x", {"rm -rf"}, true},
        {"git --no-pager push origin", {"git push"}, true},
        {"git -C repo push", {"git push"}, true},
        {"git -c user.name=x push", {"git push"}, true},
        {"git log --grep push", {"git push"}, false},
        {"anything", {"", "  "}, false},
        {"anything", {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandMatchesAnyRule(c.command, c.rules), c.matches)
            << c.command.toStdString() << " against " << c.rules.join(" | ").toStdString();
}

TEST(CommandRules, FindsSecretFilesACommandNames) {
    TestEnvironment environment;
    environment.writeFile("p/certs/server.pem", "-----BEGIN-----\n");
    environment.writeFile("p/certs/readme.txt", "r\n");
    const QString project = environment.root() + "/p";
    struct Case {
        QString command;
        bool names;
    };
    const Case cases[] = {
        {"cat .env", true},
        {"echo x >.env", true},
        {"echo x 2>>log", false},
        {"cat .env.example", false},
        {"cat certs/*.pem", true},
        {"cat certs/*.txt", false},
        {"cat certs/*", true},
        {"scp ~/.ssh/id_ed25519 host:", true},
        {"grep --file=.netrc x", true},
        {"cat 'unterminated .env", false},
        {"ls && cat ~/.aws/credentials", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandNamesSecretFile(c.command, project), c.names) << c.command.toStdString();
}

}  // namespace
