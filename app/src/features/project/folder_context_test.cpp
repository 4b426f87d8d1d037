#include <QDir>
#include <gtest/gtest.h>

#include "features/project/folder_context.h"
#include "testing/git_test_repository.h"
#include "testing/log_capture.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using pelto::Skill;
using pelto::runtime::FolderContext;
using testing_support::runTask;

bool everySkill(const Skill &) { return true; }

QStringList namesOf(const auto &records) {
    QStringList names;
    for (const auto &record : records)
        names.append(record.name);
    return names;
}

// A project repository with one of everything a reply starts from, and a home folder with an
// output style; the repository has a commit and an uncommitted change.
class FolderContextTest : public ::testing::Test {
protected:
    FolderContextTest() : repo_(environment_.root() + "/repo") {
        environment_.writeFile("home/.claude/output-styles/terse.md",
                               "---\nname: Terse\ndescription: Few words\n---\nAnswer in one sentence.\n");
        repo_.write("AGENTS.md", "Run make check before committing.\n");
        repo_.write(".claude/skills/release/SKILL.md",
                    "---\nname: release\ndescription: Cuts a release\n---\nTag and push.\n");
        repo_.write(".claude/commands/fix.md", "Fix what @notes.txt describes.\n");
        repo_.write("notes.txt", "The parser drops the last line.\n");
        repo_.write(".claude/agents/reviewer.md",
                    "---\nname: reviewer\ndescription: Reviews changes\n---\nReview the diff.\n");
        repo_.write(".claude/settings.json", R"~({"permissions": {"deny": ["Bash(rm:*)", "Read(./secrets/**)"]}})~");
        repo_.write("secrets/db.txt", "password\n");
        repo_.commitAll("Set up the project");
        repo_.write("notes.txt", "The parser drops the first line.\n");
    }

    testing_support::TestEnvironment environment_;
    testing_support::GitTestRepository repo_;
    const pelto::GitClient git_;
};

TEST_F(FolderContextTest, GathersEveryPieceOfAProjectInARepository) {
    testing_support::LogCapture log;
    const FolderContext context = runTask(pelto::loadFolderContext(repo_.path(), git_, everySkill, true));

    ASSERT_TRUE(context.skills);
    EXPECT_EQ(namesOf(context.skills->skills), (QStringList{"fix", "release"}));
    // Only folder skills can be loaded by the skill tool; the command's reference was read from the
    // project folder.
    ASSERT_EQ(context.skills->library.size(), 1U);
    EXPECT_EQ(context.skills->library.begin()->first, "release");
    const Skill &fix = context.skills->skills[0];
    ASSERT_EQ(fix.referencedFiles.size(), 1U);
    EXPECT_EQ(fix.referencedFiles[0],
              std::make_pair(QString("notes.txt"), QString("The parser drops the first line.\n")));

    EXPECT_EQ(namesOf(context.subagents), QStringList{"reviewer"});
    EXPECT_EQ(namesOf(context.outputStyles), QStringList{"Terse"});
    EXPECT_EQ(context.commandRules.denyCommands, QStringList{"rm"});
    // What the read rules deny, for the sandbox to hide.
    EXPECT_EQ(context.deniedReadPaths, QStringList{QDir(repo_.path()).canonicalPath() + "/secrets"});
    ASSERT_TRUE(context.instructions);
    EXPECT_TRUE(context.instructions->contains("Run make check before committing."))
        << context.instructions->toStdString();
    ASSERT_TRUE(context.gitContext);
    EXPECT_TRUE(context.gitContext->contains("M notes.txt\n")) << context.gitContext->toStdString();
    EXPECT_TRUE(context.gitContext->contains(" Set up the project\n"));
    EXPECT_EQ(log.lines, QStringList{});

    // A later message gets no git summary, and with every skill turned off there are no skills;
    // the rest stays as it was.
    FolderContext later = runTask(pelto::loadFolderContext(
        repo_.path(), git_, [](const Skill &) { return false; }, false));
    EXPECT_EQ(later.gitContext, std::nullopt);
    EXPECT_EQ(later.skills, std::nullopt);
    later.gitContext = context.gitContext;
    later.skills = context.skills;
    EXPECT_EQ(later, context);
}

TEST_F(FolderContextTest, WithoutAProjectFolderOnlyTheHomesOutputStylesRemain) {
    testing_support::LogCapture log;
    const FolderContext noFolder = runTask(pelto::loadFolderContext(std::nullopt, git_, everySkill, true));
    FolderContext expected;
    expected.outputStyles = noFolder.outputStyles;
    EXPECT_EQ(noFolder, expected);
    EXPECT_EQ(namesOf(noFolder.outputStyles), QStringList{"Terse"});

    // A project folder that has gone away reads as an empty one, not as a failure.
    const FolderContext gone = runTask(pelto::loadFolderContext(environment_.root() + "/gone", git_, everySkill, true));
    EXPECT_EQ(gone, expected);
    EXPECT_EQ(log.lines, QStringList{});
}

}  // namespace
