/*
 * Checks the switches at three levels: parsing text into a map, editing text, and the controller
 * working on a real file in a temporary home. The text tests share one sample config and compare
 * results line by line, which shows that an edit touches nothing else. The controller test is a
 * single sequence in which each step relies on the file left by the one before.
 */
#include "features/skills/skill_toggles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/wait.h"

using namespace pelto;

namespace {

const QString home = QStringLiteral("/home/u");
const QString file = QStringLiteral("/home/u/.codex/config.toml");

// A config.toml as users keep it: comments, odd spacing, other tables and a non-ASCII value before
// the switch.
const QString config = QStringLiteral(R"(# my settings
model = "gpt"   # trailing comment
approval_policy="never"

[profiles.fast]
model = "mini"

[[skills.config]]
path = "~/.claude/skills/a/SKILL.md"
enabled = false

[[skills.config]]
note = "é ü"
path = "/p//x/./SKILL.md"
enabled    =   true # keep this comment

[tui]
theme = "dark")");

// Lists differing lines as "number:new text". Reading past the end of a list gives an empty
// string, so the size checks are needed to notice an added empty line, such as "19:" when a table
// is appended to the 18-line sample.
QStringList changedLines(const QString &before, const QString &after) {
    const QStringList a = before.split(u'\n');
    const QStringList b = after.split(u'\n');
    QStringList changed;
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i) || i >= a.size() || i >= b.size())
            changed.append(QStringLiteral("%1:%2").arg(i + 1).arg(b.value(i)));
    return changed;
}

TEST(SkillToggles, ReadsSwitchesByNormalisedPath) {
    const std::map<QString, bool> toggles = parseCodexSkillToggles(config, home, file);
    // The sample's "~/" path is expanded below the home folder, and "/p//x/./SKILL.md" loses its
    // doubled slash and its dot.
    const std::map<QString, bool> expected{{"/home/u/.claude/skills/a/SKILL.md", false}, {"/p/x/SKILL.md", true}};
    EXPECT_EQ(toggles, expected);
    const SkillToggles state{toggles};
    EXPECT_FALSE(state.isEnabled(Skill::parse("A", "/home/u/.claude/skills/a", "a")));
    EXPECT_TRUE(state.isEnabled(Skill::parse("X", "/p/x", "x")));
    Skill builtIn;
    builtIn.name = "feat";
    // The switch is keyed by something resembling the skill's name, to show that a skill without a
    // file stays enabled whatever the map holds.
    const SkillToggles offForFeat{{{"/feat", false}}};
    EXPECT_TRUE(offForFeat.isEnabled(builtIn));

    // The first three tables are unusable: a string instead of a boolean, no path, and an empty
    // path. The last two share a path, so the later "false" decides.
    const QString odd = QStringLiteral(R"([[skills.config]]
path = "/a/SKILL.md"
enabled = "false"
[[skills.config]]
enabled = false
[[skills.config]]
path = ""
enabled = false
[[skills.config]]
path = "/b/SKILL.md"
enabled = true
[[skills.config]]
path = "/b/SKILL.md"
enabled = false)");
    EXPECT_EQ(parseCodexSkillToggles(odd, home, file), (std::map<QString, bool>{{"/b/SKILL.md", false}}));
    EXPECT_TRUE(parseCodexSkillToggles("[skills]\nother = 1\n", home, file).empty());
    EXPECT_TRUE(parseCodexSkillToggles("skills = 3\n", home, file).empty());
}

TEST(SkillToggles, ChangingASwitchKeepsEveryOtherLine) {
    struct Case {
        const char *name;
        QString skillFile;
        bool enabled;
        QStringList changed;  // "line:new text"
    };
    const Case cases[] = {
        {"existing entry, off to on", "/home/u/.claude/skills/a/SKILL.md", true, {"10:enabled = true"}},
        {"existing entry with odd spacing", "/p/x/SKILL.md", false, {"15:enabled    =   false # keep this comment"}},
        {"no change needed", "/p/x/SKILL.md", true, {}},
        {"no entry and wanted on", "/q/SKILL.md", true, {}},
        {"no entry, turned off: a table at the end",
         "/q/\"odd\"/SKILL.md",
         false,
         {"19:", "20:[[skills.config]]", "21:path = \"/q/\\\"odd\\\"/SKILL.md\"", "22:enabled = false", "23:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString after = withSkillToggle(config, c.skillFile, c.enabled, home, file);
        EXPECT_EQ(changedLines(config, after), c.changed);
        // The edited text is parsed again to prove that the switch has the wanted effect.
        // Skill::parse takes the folder, so the 9 characters of "/SKILL.md" are cut off.
        EXPECT_EQ(SkillToggles{parseCodexSkillToggles(after, home, file)}.isEnabled(
                      Skill::parse("", c.skillFile.chopped(9), "x")),
                  c.enabled);
    }
}

TEST(SkillToggles, RefusesEditsItCannotMakeSafely) {
    // The accented letters stand before the switch on the same line, where counting UTF-8 bytes
    // instead of characters would miss the value's column.
    const QString inlineList =
        QStringLiteral("[skills]\nconfig = [ { note = \"é ü\", path = \"/a/SKILL.md\", enabled = true } ]\n");
    const QString turnedOff = withSkillToggle(inlineList, "/a/SKILL.md", false, home, file);
    EXPECT_EQ(turnedOff, "[skills]\nconfig = [ { note = \"é ü\", path = \"/a/SKILL.md\", enabled = false } ]\n");
    try {
        // TOML doesn't let a "[[skills.config]]" table extend an array written inline, so the
        // appended text fails when it is read back.
        withSkillToggle(inlineList, "/b/SKILL.md", false, home, file);
        FAIL() << "appended a table to an inline list";
    } catch (const CodexConfigError &error) {
        EXPECT_TRUE(error.message().contains(file)) << error.message().toStdString();
    }
    try {
        withSkillToggle("model = \n[oops", "/b/SKILL.md", false, home, file);
        FAIL() << "changed a file that is not TOML";
    } catch (const CodexConfigError &error) {
        EXPECT_TRUE(error.message().startsWith("Couldn't read the skills turned off in " + file + ": line 1"))
            << error.message().toStdString();
    }
}

TEST(SkillToggles, TheControllerWritesTheUsersFileAndLogsABrokenOne) {
    QTemporaryDir dir;
    const QString userHome = dir.path();
    const QString path = codexConfigFile(userHome);
    testing_support::LogCapture log;

    SkillTogglesController controller(userHome);
    // No config file exists yet, so this must give an empty map without logging.
    testing_support::runTask(controller.reload());
    EXPECT_TRUE(controller.value().codex.empty());
    const Skill skill = Skill::parse("S", userHome + "/.claude/skills/s", "s");
    testing_support::runTask(controller.setEnabled(skill, false));
    EXPECT_FALSE(controller.value().isEnabled(skill));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file starts directly with the table, since no separating empty line is added to empty
    // text.
    EXPECT_EQ(written.readAll(),
              ("[[skills.config]]\npath = \"" + userHome + "/.claude/skills/s/SKILL.md\"\nenabled = false\n").toUtf8());
    written.close();
    testing_support::runTask(controller.forget(skill));
    EXPECT_TRUE(controller.value().isEnabled(skill));
    const Skill other = Skill::parse("O", userHome + "/.claude/skills/o", "o");
    // This skill has no switch, so the file must keep exactly the one table of the first skill,
    // now set to true.
    testing_support::runTask(controller.forget(other));
    QFile forgotten(path);
    ASSERT_TRUE(forgotten.open(QIODevice::ReadOnly));
    EXPECT_EQ(forgotten.readAll(),
              ("[[skills.config]]\npath = \"" + userHome + "/.claude/skills/s/SKILL.md\"\nenabled = true\n").toUtf8());
    forgotten.close();

    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The unclosed header makes the whole file invalid, so the reload yields no switches and the
    // skill counts as enabled.
    broken.write("[skills\n");
    broken.close();
    testing_support::runTask(controller.reload());
    EXPECT_TRUE(controller.value().isEnabled(skill));
    // The capture covers the whole test, so a count of one also shows that the earlier steps
    // logged nothing.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Couldn't read the skills turned off in " + path + ": line 1"))
        << log.lines[0].toStdString();
}

}  // namespace
