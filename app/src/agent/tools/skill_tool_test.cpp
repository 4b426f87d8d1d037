/*
 * Takes the skills through their whole path in one test: files on disk, the library built from
 * them, the prompt that lists them and the tool that loads them. The later steps use the library
 * made at the start, and the removal of a file comes last because the successful read needs the
 * files in place.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/tools/skill_tool.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using pelto::Skill;

// Sets `name` and `folder` apart, so the test can show that the folder's name is the key.
Skill folderSkill(const QString &name, const QString &folder, const QString &description = {}) {
    Skill skill;
    skill.name = name;
    skill.folder = folder;
    skill.description = description;
    return skill;
}

TEST(SkillTool, ListsSkillsByFolderNameAndLoadsTheirFile) {
    testing_support::TestEnvironment environment;
    const QString review = environment.writeFile("project/.skills/review/SKILL.md", "Review carefully.\n");
    const QString deploy = environment.writeFile("project/.skills/deploy/SKILL.md", "Ship it.\n");
    environment.writeFile("home/.skills/review/SKILL.md", "The home folder's review.\n");
    // A skill with a command file but no folder, which must not enter the library.
    Skill command;
    command.name = "quick";
    command.commandFile = environment.root() + "/project/.commands/quick.md";

    // The order matters: both the first and the last entry lie in a folder named `review`, and the
    // first must win. Its trailing slash checks that the folder's name is still found.
    const pelto::tools::SkillLibrary library = pelto::tools::skillLibrary({
        folderSkill("code-review", QFileInfo(review).path() + "/", "Reviews a change"),
        command,
        folderSkill("deploy", QFileInfo(deploy).path()),
        folderSkill("review", environment.root() + "/home/.skills/review", "Shadowed"),
    });
    ASSERT_EQ(library.size(), 2u);
    EXPECT_EQ(library.begin()->first, "deploy");
    EXPECT_EQ(library.at("review").name, "code-review");
    EXPECT_EQ(pelto::tools::skillsPrompt(library),
              "<skills>\nYou have access to a library of skills that serve as specialized instructions/personas.\n"
              "Strongly prefer to use them when working on anything related to them.\n"
              "Only use them once to load the context.\nHere are the available skills:\n"
              " - deploy\n - review - Reviews a change\n</skills>");

    const pelto::genkit::Tool tool = pelto::tools::useSkillTool(library);
    EXPECT_EQ(tool.definition.name, "use_skill");
    const auto use = [&](const char *name) {
        return testing_support::runTask(tool.run(Json{{"skillName", name}}, {}));
    };
    // The text also proves which file was read, since the shadowed skill's file says something
    // else.
    EXPECT_EQ(use("review"), Json("Review carefully.\n"));
    try {
        use("Review");
        // Reached only when the call returns normally; the expected exception skips it.
        ADD_FAILURE() << "a name differing in case is not a skill";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(),
                     "There is no skill named `Review`, or it is turned off. The skills are: deploy, review.");
    }
    // The library still lists the skill, so the lookup succeeds and the failure comes from reading
    // the file.
    QFile::remove(deploy);
    try {
        use("deploy");
        ADD_FAILURE() << "a deleted skill file cannot be read";
    } catch (const std::exception &error) {
        // Only the start is compared, because the reason after it comes from the file system
        // error.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Failed to read skill \"deploy\": ")) << error.what();
    }
}

}  // namespace
