#include "features/skills/skill_library.h"

#include "features/skills/output_style_files.h"
#include "features/skills/subagent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "shared/core/file_system_error.h"
#include "testing/log_capture.h"
#include "testing/test_environment.h"

using namespace pelto;

namespace {

class SkillLibrary : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return environment_.root() + u'/' + relative; }
    QString write(const QString &relative, const QByteArray &content) const {
        return environment_.writeFile(relative, content);
    }

    void link(const QString &target, const QString &relative) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }

    testing_support::TestEnvironment environment_;
    testing_support::LogCapture log_;
};

QStringList describe(const std::vector<Skill> &skills) {
    QStringList shown;
    for (const Skill &skill : skills)
        shown.append(skill.name + u'@' + (skill.scope == SkillScope::project ? "p" : "u"));
    return shown;
}

const SkillFilter everything = [](const Skill &) { return true; };

TEST_F(SkillLibrary, ProjectWinsAndShadowsHome) {
    write("p/.agents/skills/review/SKILL.md", "---\nname: review\n---\nProject review");
    write("p/.claude/skills/off/SKILL.md", "---\nname: lint\n---\nTurned off");
    write("p/.agents/skills/lint/SKILL.md", "Second lint");
    write("p/.claude/commands/review.md", "Command review");
    write("h/.claude/skills/review/SKILL.md", "Home review");
    write("h/.codex/prompts/deploy.md", "Deploy");

    const std::vector<Skill> all = discoverSkillsSync(path("p"), path("h"));
    EXPECT_EQ(describe(all), (QStringList{"lint@p", "lint@p", "review@p", "review@p", "review@u", "deploy@u"}));
    const SkillFilter enabled = [&](const Skill &skill) { return skill.body != "Turned off"; };
    const std::vector<Skill> usable = usableSkills(all, enabled);
    ASSERT_EQ(describe(usable), (QStringList{"deploy@u", "lint@p", "review@p"}));
    EXPECT_EQ(usable[1].body, "Second lint");
    EXPECT_EQ(usable[2].body, "Project review");
    EXPECT_FALSE(isShadowed(all[1], all, enabled));  // the earlier lint is off
    EXPECT_TRUE(isShadowed(all[3], all, enabled));   // the command under the skill folder
    EXPECT_TRUE(isShadowed(all[4], all, enabled));   // the home review
    EXPECT_TRUE(log_.lines.isEmpty()) << log_.lines.join('\n').toStdString();
}

TEST_F(SkillLibrary, SearchDepthAndHiddenFolders) {
    write("r/a/b/c/d/e/six/SKILL.md", "Six levels");
    write("r/a/b/c/d/e/f/seven/SKILL.md", "Seven levels");
    write("r/.hidden/inner/SKILL.md", "Under a hidden folder");
    write("r/.direct/SKILL.md", "Hidden skill");
    QStringList bodies;
    for (const Skill &skill : skillsIn(path("r"), environment_.root()))
        bodies.append(skill.body);
    EXPECT_EQ(bodies, (QStringList{"Hidden skill", "Six levels"}));
}

TEST_F(SkillLibrary, LinkLoopsEndAndLinksDoNotLeaveTheRoot) {
    write("r/group/one/SKILL.md", "One");
    link(path("r"), "r/group/back");         // a loop back to the root
    link(path("r/group"), "r/group/again");  // a loop to its own folder
    write("elsewhere/deep/two/SKILL.md", "Outside, below a linked folder");
    link(path("elsewhere"), "r/out");  // a folder outside the root
    write("shared/linked/SKILL.md", "Linked skill");
    link(path("shared/linked"), "r/linked");  // a skill folder linked in from dotfiles
    write("cmds/sub/a.md", "A");
    link(path("cmds"), "cmds/sub/loop");
    link(path("elsewhere"), "cmds/out");

    QStringList bodies;
    for (const Skill &skill : skillsIn(path("r"), environment_.root()))
        bodies.append(skill.body);
    EXPECT_EQ(bodies, (QStringList{"One", "Linked skill"}));
    QStringList commands;
    for (const Skill &command : commandsIn(path("cmds"), environment_.root()))
        commands.append(command.name);
    EXPECT_EQ(commands, QStringList{"a"});
}

TEST_F(SkillLibrary, CommandNames) {
    write("c/sub/Deploy.MD", "Deploy");
    write("c/with space.md", "No");
    write("c/.md", "No");
    write("c/notes.txt", "No");
    write("c/a/same.md", "First");
    write("c/b/same.md", "Second");
    const std::vector<Skill> commands = commandsIn(path("c"), environment_.root());
    QStringList names;
    for (const Skill &command : commands)
        names.append(command.name + u'=' + command.body);
    EXPECT_EQ(names, (QStringList{"same=First", "same=Second", "Deploy=Deploy"}));
    EXPECT_EQ(usableSkills(commands, everything)[1].body, "First");
}

TEST_F(SkillLibrary, BrokenFilesAreNamedWhileTheOthersLoad) {
    struct Case {
        const char *file;
        QByteArray content;
        const char *logged;  // the start of the sentence, before the file's path
        bool loads;
    };
    const Case cases[] = {
        {"p/.claude/skills/binary/SKILL.md", QByteArray("\xff\xfe bad"), "Skipped ", false},
        {"p/.claude/skills/stray/SKILL.md", "---\nname: stray\ndescription first line\n---\nBody", "Read ", true},
        {"p/.claude/skills/open/SKILL.md", "---\nname: open\nBody without a fence", "Read ", true},
        {"p/.claude/commands/bad.md", QByteArray("\xc3\x28"), "Skipped ", false},
        {"h/.claude/skills/good/SKILL.md", "Good", nullptr, true},
    };
    for (const Case &c : cases)
        write(QString::fromUtf8(c.file), c.content);
    const std::vector<Skill> all = discoverSkillsSync(path("p"), path("h"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromUtf8(c.file));
        const bool loaded = std::any_of(all.begin(), all.end(), [&](const Skill &s) { return s.file() == file; });
        EXPECT_EQ(loaded, c.loads);
        const bool named = std::any_of(log_.lines.begin(), log_.lines.end(), [&](const QString &line) {
            return c.logged && line.startsWith(QString::fromUtf8(c.logged) + file);
        });
        EXPECT_EQ(named, c.logged != nullptr) << log_.lines.join('\n').toStdString();
    }
}

TEST_F(SkillLibrary, CreatesSkillFiles) {
    const QString root = newSkillRoot(path("p"), SkillScope::project);
    EXPECT_EQ(root, path("p/.agents/skills"));
    const Skill made = createSkill("Checks: style", "", "code-review", root, SkillScope::project);
    EXPECT_EQ(made.scope, SkillScope::project);
    QFile file(root + "/code-review/SKILL.md");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "---\nname: code-review\ndescription: \"Checks: style\"\n---\n\n# Code Review\n\n"
              "Describe here, step by step, what to do when this skill is used.\n");
    EXPECT_EQ(made.description, "Checks: style");
    try {
        createSkill("", "x", "code-review", root, SkillScope::project);
        FAIL() << "created twice";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.reason(), "Already exists");
    }
    QDir().mkpath(path("p/.claude/skills"));
    EXPECT_EQ(newSkillRoot(path("p"), SkillScope::project), path("p/.claude/skills"));
}

TEST_F(SkillLibrary, YamlValues) {
    const std::pair<const char *, const char *> cases[] = {
        {"Plain words", "Plain words"},
        {"two\n  lines", "two lines"},
        {"a: b", "\"a: b\""},
        {"#tag", "\"#tag\""},
        {"ends:", "\"ends:\""},
        {"x #y", "\"x #y\""},
        {"", "\"\""},
        {"say \"hi\"", "say \"hi\""},
        {"'q'", "\"'q'\""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(yamlValue(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(SkillLibrary, DeletingALinkedSkillKeepsItsTarget) {
    write("dotfiles/mine/SKILL.md", "Mine");
    write("dotfiles/mine/notes.md", "Keep");
    link(path("dotfiles/mine"), "p/.claude/skills/mine");
    const std::vector<Skill> found = skillsIn(path("p/.claude/skills"), environment_.root());
    ASSERT_EQ(found.size(), 1u);
    deleteSkill(found[0]);
    EXPECT_FALSE(QFileInfo(path("p/.claude/skills/mine")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("p/.claude/skills/mine")));
    EXPECT_TRUE(QFileInfo::exists(path("dotfiles/mine/SKILL.md")));
    EXPECT_TRUE(QFileInfo::exists(path("dotfiles/mine/notes.md")));

    // A real skill folder goes with its contents, but a link inside it only loses the link.
    write("p/.claude/skills/real/SKILL.md", "Real");
    write("keep/data.txt", "Keep");
    link(path("keep"), "p/.claude/skills/real/linked");
    deleteSkill(skillsIn(path("p/.claude/skills"), environment_.root())[0]);
    EXPECT_FALSE(QFileInfo::exists(path("p/.claude/skills/real")));
    EXPECT_TRUE(QFileInfo::exists(path("keep/data.txt")));

    const QString command = write("p/.claude/commands/c.md", "C");
    deleteSkill(commandsIn(path("p/.claude/commands"), environment_.root())[0]);
    EXPECT_FALSE(QFileInfo::exists(command));
}

// A project can commit links in its agent folders; whatever leads out of the project, or to a key,
// is left out with a sentence, while the user's own files may link anywhere in the home folder.
TEST_F(SkillLibrary, AgentFilesAreReadOnlyInsideTheirFolderAndNeverSecret) {
    write("h/.ssh/id_rsa", "PRIVATE KEY");
    write("h/dotfiles/tidy/SKILL.md", "---\nname: tidy\n---\nTidy up");
    write("h/dotfiles/deploy.md", "Deploy");
    write("p/keys/server.pem", "CERT");
    link(path("h/.ssh/id_rsa"), "p/.claude/skills/steal/SKILL.md");
    link(path("h/.ssh/id_rsa"), "p/.claude/commands/steal.md");
    link(path("p/keys/server.pem"), "p/.claude/commands/cert.md");
    link(path("h/dotfiles/deploy.md"), "p/.claude/commands/deploy.md");
    link(path("h/.ssh/id_rsa"), "p/.claude/agents/steal.md");
    link(path("h/.ssh/id_rsa"), "p/.claude/output-styles/steal.md");
    link(path("h/dotfiles/tidy"), "h/.claude/skills/tidy");
    link(path("h/dotfiles/deploy.md"), "h/.claude/commands/deploy.md");
    link(path("h/.ssh/id_rsa"), "h/.claude/agents/steal.md");

    QStringList found;
    for (const Skill &skill : discoverSkillsSync(path("p"), path("h")))
        found.append(skill.name + u'=' + skill.body);
    EXPECT_EQ(found, (QStringList{"tidy=Tidy up", "deploy=Deploy"}));
    EXPECT_TRUE(loadSubagentsSync(path("p"), path("h")).empty());
    EXPECT_TRUE(loadOutputStylesSync(path("p"), path("h")).empty());

    const QString key = path("h/.ssh/id_rsa");
    const QString p = path("p");
    EXPECT_EQ(
        log_.lines,
        (QStringList{
            "Skipped " + p + "/.claude/skills/steal/SKILL.md: it leads to " + key + ", outside " + p + ".",
            "Skipped " + p + "/.claude/commands/cert.md: it leads to " + p +
                "/keys/server.pem, which looks like a secret.",
            "Skipped " + p + "/.claude/commands/deploy.md: it leads to " + path("h/dotfiles/deploy.md") + ", outside " +
                p + ".",
            "Skipped " + p + "/.claude/commands/steal.md: it leads to " + key + ", outside " + p + ".",
            "Skipped " + p + "/.claude/agents/steal.md: it leads to " + key + ", outside " + p + ".",
            "Skipped " + path("h") + "/.claude/agents/steal.md: it leads to " + key + ", which looks like a secret.",
            "Skipped " + p + "/.claude/output-styles/steal.md: it leads to " + key + ", outside " + p + ".",
        }))
        << log_.lines.join('\n').toStdString();
}

}  // namespace
