// The text rules of what is typed into the message box: prefixes, mentions, commands, context
// kinds, the file ranking and the terminal's tail.
#include "features/chat/ui/composer/mention_rules.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "features/chat/ui/composer/composer_state.h"
#include "features/chat/ui/composer/context_mentions.h"
#include "features/terminal/terminal_tabs_controller.h"

using namespace pelto;

namespace {

TEST(ComposerTextRules, PrefixesOfShellCommandsAndNotes) {
    struct Case {
        const char *text;
        std::optional<QString> shell;
        std::optional<QString> note;
    };
    // The outer blanks go first, then the sign, then the blanks after it: "  !  ls -la  " becomes
    // "!  ls -la" and then "ls -la". A note needs at least three characters once trimmed (the
    // sign, a blank and one more), so "#   " shrinks to "#" and is none.
    const Case cases[] = {
        {"!echo hi", QStringLiteral("echo hi"), std::nullopt},
        {"  !  ls -la  ", QStringLiteral("ls -la"), std::nullopt},
        // "!" alone, or with blanks only, is a message.
        {"!", std::nullopt, std::nullopt},
        {"!   ", std::nullopt, std::nullopt},
        {"# use tabs", std::nullopt, QStringLiteral("use tabs")},
        {"  #\tuse tabs  ", std::nullopt, QStringLiteral("use tabs")},
        // Over several lines the note is one, with its inner line breaks.
        {"#  first\nsecond\n", std::nullopt, QStringLiteral("first\nsecond")},
        {"#\n\nafter blank lines", std::nullopt, QStringLiteral("after blank lines")},
        // A "#" directly followed by text, or alone, is a message.
        {"#heading", std::nullopt, std::nullopt},
        {"#", std::nullopt, std::nullopt},
        {"#   ", std::nullopt, std::nullopt},
        {"say # this", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shellCommandIn(QString::fromUtf8(c.text)), c.shell);
        EXPECT_EQ(noteIn(QString::fromUtf8(c.text)), c.note);
    }
}

TEST(ComposerTextRules, AMentionBeginsAtAnAtSignAfterABlankAndEndsAtTheCaret) {
    struct Case {
        const char *text;
        int caret;
        std::optional<Mention> mention;
    };
    const Case cases[] = {
        {"@", 1, Mention{QString(), 0}},
        {"look at @src/ma", 15, Mention{QStringLiteral("src/ma"), 8}},
        // The query is what stands before the caret.
        {"look at @src/main.c", 12, Mention{QStringLiteral("src"), 8}},
        {"line one\n@b", 11, Mention{QStringLiteral("b"), 9}},
        {"@@x", 3, Mention{QStringLiteral("@x"), 0}},
        // An address is no mention; neither is a caret before the "@" or after a blank.
        {"mail me@example.com", 19, std::nullopt},
        {"@file", 0, std::nullopt},
        {"@file and", 9, std::nullopt},
        {"@file ", 6, std::nullopt},
        // Outside the text.
        {"@x", 3, std::nullopt},
        {"@x", -1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
        EXPECT_EQ(mentionBefore(QString::fromUtf8(c.text), c.caret), c.mention);
    }
}

TEST(ComposerTextRules, CommandsThatBeginWithTheQueryComeBeforeThoseThatHoldIt) {
    std::vector<Skill> commands;
    for (const char *name : {"compact", "explain", "fix", "Refactor", "review", "security-review", "test"})
        commands.push_back(Skill{QString::fromUtf8(name)});
    const auto names = [&](const char *text) {
        QStringList found;
        for (const Skill &skill : matchingSkills(QString::fromUtf8(text), commands))
            found.append(skill.name);
        return found;
    };
    // Nothing follows the slash, and every name begins with the empty text.
    EXPECT_EQ(names("/").size(), 7);
    // Refactor and review begin with "re" once lower-cased; security-review only holds it and so
    // comes last. Within a group the order is that of the command list.
    EXPECT_EQ(names("/re"), (QStringList{"Refactor", "review", "security-review"}));
    EXPECT_EQ(names("/RE"), names("/re")) << "case is ignored";
    EXPECT_EQ(names("/ew"), (QStringList{"review", "security-review"}));
    EXPECT_EQ(names("/review main"), QStringList()) << "an argument hides the list";
    EXPECT_EQ(names("see /review"), QStringList()) << "a slash inside a sentence is no command";
    EXPECT_EQ(names("/zz"), QStringList());
}

TEST(ComposerTextRules, ProcessQueriesAndContextKinds) {
    // The prefix alone is still an answer: an optional that holds an empty text does not equal
    // nullopt.
    EXPECT_EQ(processQueryOf(QStringLiteral("process:")), QString());
    EXPECT_EQ(processQueryOf(QStringLiteral("PROCESS:Node")), QStringLiteral("Node"));
    EXPECT_EQ(processQueryOf(QStringLiteral("proc")), std::nullopt);

    // Turns the kinds into names, so that the expected lists are readable and their order is
    // checked too. The two flags say whether a terminal and a repository are at hand.
    const auto kinds = [](const char *query, bool terminal, bool repository) {
        QStringList names;
        for (const ContextMention kind : matchingContextMentions(QString::fromUtf8(query), terminal, repository))
            names.append(contextMentionName(kind));
        return names;
    };
    EXPECT_EQ(kinds("", true, true), (QStringList{"diff", "branch", "terminal", "process"}));
    EXPECT_EQ(kinds("d", true, true), (QStringList{"diff"}));
    EXPECT_EQ(kinds("B", true, true), (QStringList{"branch"}));
    EXPECT_EQ(kinds("", false, false), (QStringList{"process"}));
    EXPECT_EQ(kinds("d", true, false), QStringList()) << "no git kinds outside a repository";
    EXPECT_EQ(kinds("diffs", true, true), QStringList());
}

TEST(ComposerTextRules, AnEmptyQueryRanksTheShallowestFilesByLowerCasedPath) {
    const QStringList paths{"src/b/deep.c", "README.md", "src/main.c", "Makefile", "docs/Guide.md",
                            "a.txt",        "src/A.c",   "Zeta",       "b.txt"};
    QStringList order;
    for (const RankedFile &file : rankFileMatches(paths, QString())) {
        EXPECT_TRUE(file.indexes.empty());
        order.append(file.path);
    }
    // Depth is the number of slashes: five paths have none, three have one, src/b/deep.c has two.
    // Within a depth the lower-cased paths are compared, so a.txt comes before Makefile, although
    // a capital M has a smaller character code than a small a.
    EXPECT_EQ(order, (QStringList{"a.txt", "b.txt", "Makefile", "README.md", "Zeta", "docs/Guide.md", "src/A.c",
                                  "src/main.c", "src/b/deep.c"}));

    QStringList many;
    for (int i = 0; i < 120; ++i)
        many.append(QStringLiteral("f%1").arg(i, 3, 10, QChar(u'0')));
    // An empty query is sorted by depth and any other goes through the fuzzy match, so the limit
    // is checked on both ways: each has to cut the 120 paths to 50.
    EXPECT_EQ(rankFileMatches(many, QString()).size(), std::size_t(kMentionFileCount));
    EXPECT_EQ(rankFileMatches(many, QStringLiteral("f")).size(), std::size_t(kMentionFileCount));
}

TEST(ComposerTextRules, TheRankingIsKeptForTheSameListObjectAndAnEqualQuery) {
    FileRanking ranking;
    const auto paths = std::make_shared<const QStringList>(QStringList{"src/main.c", "src/menu.c", "README.md"});
    const std::vector<RankedFile> &first = ranking.rank(paths, QStringLiteral("mc"));
    ASSERT_EQ(first.size(), 2u);
    // The address of the stored elements tells a kept answer from an equal new one: a second
    // ranking would build its vector while the old one still exists, so its elements would lie
    // elsewhere.
    const RankedFile *kept = first.data();
    EXPECT_EQ(ranking.rank(paths, QStringLiteral("mc")).data(), kept) << "the same answer, not ranked again";
    // An equal list in another object is ranked again and still gives the same files.
    const auto copy = std::make_shared<const QStringList>(*paths);
    EXPECT_EQ(ranking.rank(copy, QStringLiteral("mc")), (std::vector<RankedFile>{first}));
    EXPECT_EQ(ranking.rank(copy, QStringLiteral("re")).front().path, QStringLiteral("README.md"));
}

TEST(ComposerTextRules, TheTerminalTailKeepsTheLast400LinesAndTheLast80000Characters) {
    QStringList thousand;
    // Each line ends in three blanks that the expected lines below do not have, so blanks at line
    // ends have to go as well.
    for (int i = 1; i <= 1000; ++i)
        thousand.append(QStringLiteral("line %1   ").arg(i));
    // Blank prompt lines at the end, and at the start, are dropped first.
    const QString text = QStringLiteral("\n  \n") + thousand.join(u'\n') + QStringLiteral("\n$ \n   \n\n");
    const QStringList tail = terminalTail(text).split(u'\n');
    ASSERT_EQ(tail.size(), 400);
    // The prompt line counts: lines 602 to 1000 and the "$" after them.
    EXPECT_EQ(tail.front(), QStringLiteral("line 602"));
    EXPECT_EQ(tail[398], QStringLiteral("line 1000"));
    EXPECT_EQ(tail.back(), QStringLiteral("$"));

    QStringList wide;
    // A line is 332 + 3 = 335 characters, so 300 of them with 299 breaks make 100799. They are
    // fewer than 400 lines, which leaves the character limit alone to cut.
    for (int i = 0; i < 300; ++i)
        wide.append(QString(332, QChar(u'a' + i % 26)) + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')));
    const QString whole = wide.join(u'\n');
    ASSERT_GE(whole.size(), 100000);
    const QString cut = terminalTail(whole);
    const QString marker = QStringLiteral("… (earlier output cut)\n");
    ASSERT_TRUE(cut.startsWith(marker));
    EXPECT_EQ(cut.size(), marker.size() + kTerminalTailCharacters);
    // The cut counts characters and ignores where lines begin: the last 80000 are 238 whole lines
    // with the breaks between them (79967), one more break and the last 32 characters of the line
    // before. The marker comes on top of that count.
    EXPECT_EQ(cut.mid(marker.size()), whole.right(kTerminalTailCharacters));
    EXPECT_EQ(terminalTail(QStringLiteral(" \n\n  ")), QString());
}

// A tab of the strip that works in a folder; the terminal behind it is never started.
class FolderTab : public TerminalTab {
public:
    FolderTab(int id, QString folder) : id_(id), folder_(std::move(folder)) {}
    int id() const override { return id_; }
    std::optional<QString> title() const override { return std::nullopt; }
    QString folder() const override { return folder_; }
    std::optional<int> exitCode() const override { return std::nullopt; }
    TerminalModel &terminal() override { return terminal_; }
    bool isBackground() const override { return false; }
    void dispose() override {}

private:
    int id_;
    QString folder_;
    TerminalModel terminal_;
};

TEST(ComposerTextRules, TheTerminalOfAFolderAndTwoProjectsThatDifferOnlyInCase) {
    TerminalTabs tabs;
    const auto other = std::make_shared<FolderTab>(1, QStringLiteral("/work/Shop"));
    const auto inside = std::make_shared<FolderTab>(2, QStringLiteral("/work/shop/src"));
    const auto later = std::make_shared<FolderTab>(3, QStringLiteral("/work/shop"));
    // The order matters: with no fitting tab active the last fitting one is taken, and two of
    // these fit /work/shop, one in the folder itself and one in a subfolder.
    tabs.tabs = {other, inside, later};
    EXPECT_EQ(terminalFor(tabs, QStringLiteral("/work/shop")), later) << "none active: the last one of the folder";

    tabs.activeId = 2;
    // A tab in a subfolder counts as working in the folder, and the slash at the end of the folder
    // asked for makes no difference.
    EXPECT_EQ(terminalFor(tabs, QStringLiteral("/work/shop/")), inside) << "the active tab works there";
    tabs.activeId = 1;
    // On Linux "/work/Shop" is another project: the last tab of this one is taken, not the active.
    EXPECT_EQ(terminalFor(tabs, QStringLiteral("/work/shop")), later);
    EXPECT_EQ(terminalFor(tabs, QStringLiteral("/work/Shop")), other);
    // No tab works in the folder: the active one wherever it is.
    EXPECT_EQ(terminalFor(tabs, QStringLiteral("/elsewhere")), other);
    EXPECT_EQ(terminalFor(TerminalTabs{}, QStringLiteral("/work/shop")), nullptr);
}

TEST(ComposerTextRules, LongPastesByLengthAndLineBreaks) {
    struct Case {
        QString text;
        bool longPaste;
    };
    // Either limit is enough alone: more than 4000 characters, or 80 line breaks. The last row has
    // 3979 characters and 79 breaks, under both, which shows that the two are not added up.
    const Case cases[] = {
        {QString(4000, u'x'), false},
        {QString(4001, u'x'), true},
        {QString(79, u'\n'), false},
        {QString(80, u'\n'), true},
        {QString(3900, u'x') + QString(79, u'\n'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(isLongPaste(c.text), c.longPaste);
    }
}

}  // namespace
