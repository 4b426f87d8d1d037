/*
 * Exercises the glob dialect through globMatcher alone, so trimming, translation and the choice
 * between whole path and file name are all covered together. One table lists patterns with paths
 * that should or should not match; two further tests pin down the exact sentences for patterns
 * that are refused.
 */
#include "agent/tools/glob_pattern.h"

#include <gtest/gtest.h>

#include "agent/tools/file_tool_error.h"

namespace {

using pelto::tools::FileToolError;
using pelto::tools::globMatcher;

TEST(GlobPattern, MatchesPathsAsTheDialectSays) {
    struct Case {
        const char *pattern;
        const char *path;
        bool matches;
    };
    // Many patterns appear with both a matching and a failing path, so a translation that grew too
    // loose would show as well as one too strict. A new rule of the dialect needs both kinds of
    // row.
    const Case cases[] = {
        {"*.dart", "lib/a.dart", true},  // no "/": the file name alone is tested
        {"*.dart", "a.dart", true},
        {"*.dart", "lib/a.dart.txt", false},
        {"lib/*.dart", "lib/a.dart", true},
        {"lib/*.dart", "lib/src/a.dart", false},
        {"lib/**/*.dart", "lib/a.dart", true},
        {"lib/**/*.dart", "lib/src/deep/a.dart", true},
        {"lib/**/*.dart", "other/lib/a.dart", false},
        {"**", "any/path/at/all", true},
        {"**/*.cpp", "top.cpp", true},
        {"src/**", "src/a/b.c", true},
        {"src/**", "src", false},
        {"*.{ts,tsx}", "a.ts", true},
        {"*.{ts,tsx}", "dir/a.tsx", true},
        {"*.{ts,tsx}", "a.t", false},
        {"{src,test}/**/*_{test,spec}.{ts,js}", "test/x/a_spec.js", true},
        {"{src,test}/**/*_{test,spec}.{ts,js}", "lib/a_spec.js", false},
        {"{a,{b,c}}.txt", "c.txt", true},  // nested braces
        {"{,x}y", "y", true},              // an empty alternative
        {"a,b", "a,b", true},              // a comma outside braces is itself
        {"a,b", "a", false},
        {"x}", "x}", true},  // so is a closing brace
        {"[!.]*", "lib/.hidden", false},
        {"[!.]*", "lib/shown", true},
        {"[]]x", "]x", true},  // a "]" right after "[" belongs to the set
        {"[a-c].md", "b.md", true},
        {"[a-c].md", "d.md", false},
        {"[abc", "[abc", true},  // an unclosed bracket is itself
        {"[\\]x", "\\x", true},  // a backslash in a set is itself
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"a/?", "a/b", true},
        {"a?b", "a/b", false},  // "?" never takes a "/"
        {"./lib/*.dart", "lib/a.dart", true},
        {"  *.md  ", "readme.md", true},
        {"*.MD", "readme.md", false},  // case-sensitive
        {"a+b(c).txt", "a+b(c).txt", true},
        {"a.b", "axb", false},
        {"$x^", "$x^", true},
    };
    for (const Case &c : cases) {
        // The expectation compares two booleans, so without this trace a failure would not say
        // which row it came from.
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        const auto matcher = globMatcher(QString::fromUtf8(c.pattern));
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(matcher(QString::fromUtf8(c.path)), c.matches);
    }
}

// In "x{y{z}" the depth goes 1, 2, 1 and ends above zero, so closing the inner brace alone is not
// enough.
TEST(GlobPattern, RefusesAnUnclosedBraceWithASentence) {
    for (const char *pattern : {"{a,b", "{a", "x{y{z}"}) {
        try {
            globMatcher(QString::fromUtf8(pattern));
            // Reached only when nothing was thrown; without it, an accepted pattern would pass the
            // test silently.
            ADD_FAILURE() << pattern << " was accepted";
        } catch (const FileToolError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("`%1` has a `{` without a `}`.").arg(pattern));
        }
    }
}

// The pattern has no braces and its bracket is closed, so translation succeeds and the refusal can
// only come from compiling the expression.
TEST(GlobPattern, RefusesASetTheExpressionCannotTake) {
    try {
        globMatcher(QStringLiteral("[z-a].txt"));
        ADD_FAILURE() << "an inverted range was accepted";
    } catch (const FileToolError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("`[z-a].txt` isn't a valid glob pattern."));
    }
}

}  // namespace
