#include "agent/tools/grep_matcher.h"

#include <gtest/gtest.h>

namespace {

using pelto::tools::requiredLiteral;

TEST(GrepMatcher, TakesOnlyTextEveryMatchMustHoldAsRequired) {
    const std::pair<const char *, const char *> cases[] = {
        {"delta [a-z]+ needle0 \\d+$", " needle0 "},
        {"needle", "needle"},
        {"ab", ""},                    // too short to be worth a search of its own
        {"ab+cdef", "cdef"},           // "b" is repeated, "a" too short
        {"abcd?e", "abc"},             // "d" is optional
        {"x(needle)?yz", ""},          // inside a group: maybe absent
        {"needle|other", ""},          // alternatives
        {"(?i)needle", ""},            // an option changes the rest
        {"(?:ab)wxyz", "wxyz"},        // a plain group before the run
        {"[abc]{2}fooo", "fooo"},      // a class and its count
        {"\\.hpp\\b", ".hpp"},         // an escaped dot is itself; \b is not text
        {"foo\\(bar\\)", "foo(bar)"},  // escaped parentheses
        {"a.bcd.e", "bcd"},
        {"\\u0041bc", ""},  // an escape's code is not text
        {"\\p{Greek}xy", ""},
        {"\\bword\\b-xyz", "-xyz"},
    };
    for (const auto &[pattern, expected] : cases)
        EXPECT_EQ(requiredLiteral(QString::fromUtf8(pattern)), QByteArray(expected)) << pattern;
}

}  // namespace
