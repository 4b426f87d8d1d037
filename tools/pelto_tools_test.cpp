/*
 * Tests pelto-tools from outside, as a process run in a temporary folder: the usage text, the diff
 * subcommand and the chat store's append, list and search. The diff and chat cases are tables of
 * arguments with the expected exit code and output. The last test takes ripgrep as an independent
 * judge of the search, so the rg program has to be on the path.
 */
#include "program_run.h"
#include "testing/test_environment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// The folder becomes the program's working directory, which is why the cases can name files as
// plainly as "old.txt". Output is decoded from UTF-8 so that Chinese titles compare as text.
Ran peltoTools(const QStringList &arguments, const QString &folder) {
    const auto ran = pelto::tools_program::testing::runProgram(pelto::tools_program::testing::peltoToolsProgram(),
                                                               arguments, folder);
    return {ran.exitCode, QString::fromUtf8(ran.out), QString::fromUtf8(ran.err)};
}

TEST(PeltoTools, NamesItsSubcommandsWhenNotGivenOne) {
    testing_support::TestEnvironment environment;
    // An empty call and an unknown name must both end in the list of subcommands.
    for (const QStringList &arguments : {QStringList{}, QStringList{"frobnicate", "x"}}) {
        const Ran ran = peltoTools(arguments, environment.root());
        EXPECT_EQ(ran.exitCode, 2);
        // Usage goes to standard error alone, so a caller reading the output never takes it for a
        // result.
        EXPECT_TRUE(ran.out.isEmpty());
        EXPECT_TRUE(ran.err.contains("usage: pelto-tools SUBCOMMAND [ARGUMENTS]")) << ran.err.toStdString();
        EXPECT_TRUE(ran.err.contains("  diff OLD NEW\n")) << ran.err.toStdString();
    }
    EXPECT_TRUE(peltoTools({"frobnicate"}, environment.root())
                    .err.startsWith("pelto-tools: there is no subcommand "
                                    "frobnicate.\n"));
}

// Covers what diff prints for text files and the one-line reason it gives for input it refuses.
// Messages are compared in full, including the file name as it was typed.
TEST(PeltoToolsDiff, PrintsAPatchOrSaysWhyNot) {
    testing_support::TestEnvironment environment;
    environment.writeFile("old.txt", "a\nb\nc\n");
    // The missing newline at the end makes the last line differ too, so the patch replaces c as
    // well as b.
    environment.writeFile("new.txt", "a\nB\nc");
    // Same lines as old.txt but with CRLF ends; the expected patch is empty, with exit code 0.
    environment.writeFile("same.txt", "a\r\nb\r\nc\r\n");
    // The explicit length keeps the zero byte and the b after it; built from a plain C string, the
    // array would end after a.
    environment.writeFile("binary.bin", QByteArray("a\0b", 3));
    // In UTF-8 the byte E9 opens a three-byte sequence, so the newline right after it makes the
    // text invalid.
    environment.writeFile("latin1.txt", "caf\xe9\n");
    environment.writeFile("folder/x", "");
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    };
    // Names get the prefixes a/ and b/. An absolute path brings its own slash, so only the letter
    // is put before it, giving "a/..." and not "a//...".
    const Case cases[] = {
        {"differing files",
         {"diff", "old.txt", "new.txt"},
         0,
         "--- a/old.txt\n+++ b/new.txt\n@@ -1,3 +1,3 @@\n a\n-b\n-c\n+B\n+c\n\\ No newline at end of file\n",
         ""},
        {"equal but for line ends", {"diff", "old.txt", "same.txt"}, 0, "", ""},
        {"absolute paths, named as git names them",
         {"diff", environment.root() + "/new.txt", "old.txt"},
         0,
         "--- a" + environment.root() +
             "/new.txt\n+++ b/old.txt\n@@ -1,3 +1,3 @@\n a\n-B\n-c\n"
             "\\ No newline at end of file\n+b\n+c\n",
         ""},
        {"one file",
         {"diff", "old.txt"},
         2,
         "",
         "pelto-tools diff: diff compares two files, OLD and NEW.\nusage: pelto-tools diff OLD NEW\n"},
        {"missing file", {"diff", "old.txt", "gone.txt"}, 1, "", "pelto-tools diff: gone.txt doesn't exist.\n"},
        {"folder", {"diff", "folder", "old.txt"}, 1, "", "pelto-tools diff: folder is a directory.\n"},
        {"binary file",
         {"diff", "old.txt", "binary.bin"},
         1,
         "",
         "pelto-tools diff: binary.bin looks like a binary file.\n"},
        {"not UTF-8", {"diff", "latin1.txt", "old.txt"}, 1, "", "pelto-tools diff: latin1.txt isn't UTF-8 text.\n"},
    };
    for (const Case &c : cases) {
        const Ran ran = peltoTools(c.arguments, environment.root());
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.name;
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(ran.out.toStdString(), c.out.toStdString()) << c.name;
        EXPECT_EQ(ran.err.toStdString(), c.err.toStdString()) << c.name;
    }
}

}  // namespace

namespace {

// Each step is its own process, so whatever a later step finds must have been kept in the store
// folder by an earlier one.
TEST(PeltoToolsChats, AppendListAndSearchGoThroughTheStore) {
    testing_support::TestEnvironment environment;
    const QString store = environment.root() + "/store";
    struct Step {
        QStringList arguments;
        int exitCode;
        QString out;
    };
    // The order counts. Chat 1 gets two messages from the first step and one from the third, so
    // the list shows 3, while its title stays the first message. The id 2/b checks that a slash
    // survives storing and listing. "tls CERT" matches regardless of case, and "certificate.*"
    // finds nothing because the query is literal text, not a pattern. The last two steps lack an
    // argument and exit with 2.
    const Step steps[] = {
        {{"chat-append", store, "1", "Rotate the TLS certificate", "Done?"}, 0, ""},
        {{"chat-append", store, "2/b", QStringLiteral("检查数据库迁移")}, 0, ""},
        {{"chat-append", store, "1", "And the staging one"}, 0, ""},
        {{"chats", store}, 0, "1\t3\tRotate the TLS certificate\n2/b\t1\t检查数据库迁移\n"},
        {{"chat-search", store, "tls CERT"}, 0, "1\n"},
        {{"chat-search", store, QStringLiteral("数据库")}, 0, "2/b\n"},
        {{"chat-search", store, "certificate.*"}, 0, ""},
        {{"chat-append", store, "1"}, 2, ""},
        {{"chats"}, 2, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.arguments.join(' ').toStdString());
        const Ran ran = peltoTools(step.arguments, environment.root());
        EXPECT_EQ(ran.exitCode, step.exitCode) << ran.err.toStdString();
        EXPECT_EQ(ran.out, step.out);
    }
}

// The store's search and ripgrep agree on which chat files hold a literal text, ignoring case,
// where the text sits inside one message.
TEST(PeltoToolsChats, SearchAgreesWithRipgrep) {
    testing_support::TestEnvironment environment;
    const QString store = environment.root() + "/store";
    const QStringList texts = {"Deploy the Frobnicator today", "frobnicator logs are noisy", "nothing to see",
                               "FROBNICATOR v2 notes", "unrelated chat about lunch"};
    // The chats get the ids 100 to 104, one message each; a failed append ends the test, as the
    // comparison would mean nothing.
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(peltoTools({"chat-append", store, QString::number(100 + i), texts[i]}, environment.root()).exitCode,
                  0);
    QProcess rg;
    // -F and -i give the literal, case-blind match the store's search should have; -l prints only
    // file names, and the depth of 1 keeps to files directly in the store.
    rg.start("rg", {"-i", "-F", "-l", "--max-depth", "1", "frobnicator", "--glob", "*.json", store});
    ASSERT_TRUE(rg.waitForFinished(30000));
    QStringList expected;
    // A chat's file is named after its id, so 100.json becomes 100 and can be compared with what
    // chat-search prints.
    for (const QByteArray &line : rg.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            expected << QFileInfo(QString::fromUtf8(line)).completeBaseName();
    // Ripgrep searches files in parallel and promises no order, so both lists are sorted before
    // they are compared.
    expected.sort();
    QStringList found =
        peltoTools({"chat-search", store, "frobnicator"}, environment.root()).out.split('\n', Qt::SkipEmptyParts);
    found.sort();
    EXPECT_EQ(found, expected);
    // Two empty lists would agree as well; the count makes sure that chats 100, 101 and 103 were
    // really found.
    EXPECT_EQ(found.size(), 3);
}

}  // namespace
