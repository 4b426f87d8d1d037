/*
 * Runs one command with seven references through the synchronous reader and checks which files
 * arrive, what is logged and how the prompt ends. The fixture gives each reference its own reason
 * to be kept or dropped.
 */
#include "features/skills/skill_references.h"

#include <QFile>
#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/test_environment.h"

using namespace pelto;

namespace {

TEST(SkillReferences, ReadsOnlyProjectFilesThatAreSafeAndSmall) {
    testing_support::TestEnvironment environment;
    const QString project = environment.root() + "/p";
    environment.writeFile("p/docs/style.md", "Style\n");
    // These two files sit on either side of the limit: 102400 bytes is kept and 102401 is dropped.
    environment.writeFile("p/exact.txt", QByteArray(largestReferencedFile, 'a'));
    environment.writeFile("p/over.txt", QByteArray(largestReferencedFile + 1, 'a'));
    environment.writeFile("p/.env", "KEY=1");
    // The byte 0xff cannot occur in UTF-8, so this file passes the path and size checks and fails
    // in the read.
    environment.writeFile("p/bad.txt", "\xff");
    ASSERT_TRUE(QFile::link(environment.writeFile("outside.txt", "Outside"), project + "/linked.txt"));
    testing_support::LogCapture log;

    const Skill command =
        Skill::parseCommand("Use @docs/style.md, @exact.txt, @over.txt, @.env, @bad.txt, @linked.txt and @missing.md.",
                            project + "/.claude/commands/c.md", "c");
    const Skill read = withReferencedFilesSync(command, project + "/");
    QStringList names;
    for (const auto &[reference, content] : read.referencedFiles)
        names.append(reference);
    EXPECT_EQ(names, (QStringList{"docs/style.md", "exact.txt"}));
    EXPECT_EQ(read.referencedFiles[0].second, "Style\n");
    // One line is expected because the large, secret, linked and missing files are dropped before
    // the read, without a message.
    EXPECT_EQ(log.lines, QStringList{"Skipped " + project + "/bad.txt for /c, which isn't UTF-8 text"});
    EXPECT_TRUE(
        read.prompt("").endsWith("<file path=\"docs/style.md\">\nStyle\n</file>\n\n<file path=\"exact.txt\">\n" +
                                 QString(largestReferencedFile, u'a') + "\n</file>"));

    const Skill none = Skill::parseCommand("Use @missing.md", project + "/c.md", "c");
    EXPECT_EQ(withReferencedFilesSync(none, project), none);
}

}  // namespace
