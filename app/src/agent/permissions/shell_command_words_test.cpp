/*
 * Checks the word splitting with tables of an input and the expected result, one table for each
 * way of reading a command. The rows cover the edges of the quoting rules, including input for
 * which no words can be given. A failing row prints its input, so it can be found without a
 * debugger.
 */
#include "agent/permissions/shell_command_words.h"

#include <gtest/gtest.h>

using namespace pelto::permissions;

namespace {

TEST(ShellCommandWords, ShellWordsFollowQuoting) {
    struct Case {
        QString text;
        std::optional<QStringList> words;
    };
    // The row with 'a\' shows that a backslash is literal in single quotes, so the quote after it
    // closes the string. An empty text gives an empty list, which differs from no list at all.
    const Case cases[] = {
        {"cat a b", QStringList{"cat", "a", "b"}},
        {"cat 'a b' \"c d\"", QStringList{"cat", "a b", "c d"}},
        {"echo '' x", QStringList{"echo", "", "x"}},
        {"echo \"a\\\"b\"", QStringList{"echo", "a\"b"}},
        {"echo 'a\\'", QStringList{"echo", "a\\"}},
        {"echo a\\ b", QStringList{"echo", "a b"}},
        {"echo {}", QStringList{"echo", "{}"}},
        {"echo {a}", QStringList{"echo", "{a}"}},
        {"echo {a,b}", std::nullopt},
        {"echo {1..3}", std::nullopt},
        {"echo a,b a..b", QStringList{"echo", "a,b", "a..b"}},
        {"echo $'x'", std::nullopt},
        {"echo 'open", std::nullopt},
        {"", QStringList{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shellWords(c.text), c.words) << c.text.toStdString();
}

TEST(ShellCommandWords, DecodesAnsiCQuotes) {
    struct Case {
        QString command;
        QString decoded;
    };
    // In the "\x4a\x4" row the second escape has a single digit and still counts, as character 4.
    const Case cases[] = {
        {"plain 'text'", "plain 'text'"},
        {"$'\\x72m'", "'rm'"},
        {"$'\\x'", "'\\x'"},
        {"$'\\x4a\\x4'", "'J\x04'"},
        {"$'\\u00e9\\U0001F600'", QString("'") + QChar(0xe9) + QString::fromUcs4(U"\U0001F600", 1) + "'"},
        {"$'\\u'", "'\\u'"},
        {"$'\\U00110000'", "'\\U00110000'"},
        {"$'\\101\\0'", QString("'A") + QChar(0) + "'"},
        {"$'\\777'", QString("'") + QChar(0777 % 256) + "'"},
        {"$'a\\nb\\tc'", "'a\nb\tc'"},
        {"$'\\e'", QString("'") + QChar(27) + "'"},
        {"$'a\\bb'", "'a b'"},
        {"$'it\\'s'", "'its'"},
        {"x $'a' y $'b'", "x 'a' y 'b'"},
        {"echo $'open", "echo $'open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeAnsiCQuotes(c.command), c.decoded) << c.command.toStdString();
}

TEST(ShellCommandWords, RuleWordsStripWhatHidesACommand) {
    struct Case {
        QString text;
        QStringList words;
    };
    // The row with empty substitutions expects them to vanish, while a substitution with content
    // gives its words to the list.
    const Case cases[] = {
        {"/usr/bin/rm -f x", {"rm", "-f", "x"}},
        {"bash -c 'rm x'", {"bash", "-c", "rm", "x"}},
        {"echo $(rm x)", {"echo", "rm", "x"}},
        {"echo $( ) `` ok", {"echo", "ok"}},
        {"git -C repo --no-pager push", {"git", "push"}},
        {"git --work-tree /w -c a=b log", {"git", "log"}},
        {"a / b", {"a", "b"}},
        {"x{y}z", {"x", "y", "z"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ruleWords(c.text), c.words) << c.text.toStdString();
}

TEST(ShellCommandWords, SegmentsEndAtEveryOperator) {
    // Seven segments from six operators: "&&" and "||" cut once each, and the blanks around them
    // stay.
    EXPECT_EQ(commandSegments("a && b || c; d | e & f\ng"), QStringList({"a ", " b ", " c", " d ", " e ", " f", "g"}));
    // The backslash before the blank is kept because no line break follows it.
    EXPECT_EQ(joinContinuedLines("a \\\nb \\\r\nc \\ d"), "a b c \\ d");
}

}  // namespace
