/*
 * Builds skills and commands from literal texts and checks the record and what is derived from it:
 * the identifying file, file references, prompt, invocation lookup and name rule. Folder skills
 * and command files are parsed by different rules, so several tests feed both kinds similar text
 * and expect different results.
 */
#include "shared/models/skill.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(SkillRecord, SkillFileTakesNameAndDescriptionOnly) {
    const Skill skill = Skill::parse("---\nname: review\ndescription: Reviews\nargument-hint: x\n---\n\n  Do it.\n\n",
                                     "/p/.claude/skills/rev", "rev");
    EXPECT_EQ(skill.name, "review");
    EXPECT_EQ(skill.description, "Reviews");
    EXPECT_EQ(skill.body, "Do it.");
    // The front matter does give a hint here, but a folder skill drops it; only a command file
    // keeps it.
    EXPECT_FALSE(skill.argumentHint);
    EXPECT_EQ(skill.file(), "/p/.claude/skills/rev/SKILL.md");
    EXPECT_EQ(skill.folderName(), "rev");
    // Without front matter the passed name is used, and the slash at the folder's end must not
    // make its last segment empty.
    EXPECT_EQ(Skill::parse("Body", "/p/s/x/", "x").name, "x");
    EXPECT_EQ(Skill::parse("Body", "/p/s/x/", "x").folderName(), "x");
}

TEST(SkillRecord, CommandFileFallsBackToItsFirstLine) {
    const Skill command =
        Skill::parseCommand("---\nname: other\nargument-hint: \"\"\n---\n## Fix the build\nThen test.",
                            "/p/.claude/commands/fix.md", "fix");
    // A command keeps its file's name even when the front matter says "other", unlike a folder
    // skill.
    EXPECT_EQ(command.name, "fix");
    // With no description given, the first body line stands in, without its "## " heading mark.
    EXPECT_EQ(command.description, "Fix the build");
    // A quoted empty hint counts as no hint.
    EXPECT_FALSE(command.argumentHint);
    EXPECT_EQ(command.file(), "/p/.claude/commands/fix.md");
    EXPECT_EQ(Skill::parseCommand("", "/c.md", "c").description, "");
    const Skill hinted = Skill::parseCommand("---\ndescription: D\nargument-hint: [file]\n---\nX", "/c.md", "c");
    EXPECT_EQ(hinted.description, "D");
    // The brackets are part of the hint's text and are not read as a list.
    EXPECT_EQ(hinted.argumentHint, "[file]");
    EXPECT_EQ(hinted.inScope(SkillScope::user).scope, SkillScope::user);
    EXPECT_EQ(skillScopeText(SkillScope::project), "SkillScope.project");
}

TEST(SkillRecord, FileReferencesOfACommand) {
    Skill command = Skill::parseCommand(
        "See @docs/style.md. Ask @alice, mail a@b.com, read @notes.txt and @docs/style.md again;\n"
        "never @../secret.txt or @/etc/passwd, while `@x/y` and x@y/z do not count: @src/app/.",
        "/p/.claude/commands/c.md", "c");
    // Sentence punctuation after a path is dropped, but the slash ending "src/app/" stays.
    // "@alice" is not taken as a file, "../secret.txt" and "/etc/passwd" lie outside the project,
    // and an "@" right after a letter or a backtick starts no reference.
    EXPECT_EQ(command.fileReferences(), (QStringList{"docs/style.md", "notes.txt", "src/app/"}));
    Skill folderSkill = Skill::parse("Read @docs/style.md", "/p/s/x", "x");
    EXPECT_TRUE(folderSkill.fileReferences().isEmpty());
}

TEST(SkillRecord, PositionalArgumentsOnlyForCommands) {
    const Skill command = Skill::parseCommand("A=$1 B=$2 C=$10 all=$ARGUMENTS", "/c.md", "c");
    // "$10" must stay as it is: reading it as "$1" and a zero would give "one0".
    EXPECT_TRUE(command.prompt("one two").contains("A=one B=two C=$10 all=one two"));
    // A position with no argument becomes empty text.
    EXPECT_TRUE(command.prompt("one").contains("A=one B= C=$10"));
    const Skill skill = Skill::parse("B=$2", "/s/x", "x");
    EXPECT_TRUE(skill.prompt("one two").contains("B=$2"));
}

TEST(SkillRecord, FindsInvocations) {
    const std::vector<Skill> skills{Skill::parse("a", "/s/fix", "fix"), Skill::parse("b", "/s/Fix", "Fix")};
    struct Case {
        const char *text;
        const char *folder;  // empty: none
        const char *arguments;
    };
    // Blanks around the arguments go, while the double space and line break inside them stay.
    const Case cases[] = {
        {"/fix", "/s/fix", ""},    {"  /fix   the  build \n now ", "/s/fix", "the  build \n now"},
        {"/Fix x", "/s/Fix", "x"}, {"/nothing x", "", ""},
        {"fix", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<SkillInvocation> found = findSkillInvocation(QString::fromUtf8(c.text), skills);
        // An empty expected folder means that no skill may be found.
        ASSERT_EQ(found.has_value(), *c.folder != 0);
        if (found) {
            EXPECT_EQ(found->skill.folder, QString::fromUtf8(c.folder));
            EXPECT_EQ(found->arguments, QString::fromUtf8(c.arguments));
        }
    }
}

TEST(SkillRecord, NewSkillNames) {
    for (const QString &good : {QStringLiteral("code-review"), QStringLiteral("a1"), QString(64, u'a')})
        EXPECT_TRUE(isValidSkillName(good)) << good.toStdString();
    // The last one is a single character over the limit of 64 that the list above still accepts.
    for (const QString &bad : {QStringLiteral("a--b"), QStringLiteral("-a"), QStringLiteral("a-"), QStringLiteral("Ab"),
                               QString(), QString(65, u'a')})
        EXPECT_FALSE(isValidSkillName(bad)) << bad.toStdString();
}

}  // namespace
