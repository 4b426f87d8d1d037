#include "agent/llm/request_scope.h"

#include <gtest/gtest.h>

using namespace pelto::llm;

// Scopes nest: a child replaces only its own entry, the innermost callback wins, and the outer
// scope is left as it was for work started outside the child.
TEST(RequestScope, NestingInnermostWins) {
    std::vector<QString> calls;
    const ScopePtr outer = RequestScope::withUsage(
        RequestScope::withHints(nullptr, [&](const RetryHint &) { calls.push_back("outer hint"); }),
        [&](const CacheUsage &) { calls.push_back("outer usage"); });
    const ScopePtr inner = RequestScope::searching(
        RequestScope::withHints(outer, [&](const RetryHint &) { calls.push_back("inner hint"); }));

    RequestScope::hintCallback(inner)(RetryHint{});
    RequestScope::usageCallback(inner)(CacheUsage{});
    RequestScope::hintCallback(outer)(RetryHint{});
    EXPECT_EQ(calls, (std::vector<QString>{"inner hint", "outer usage", "outer hint"}));
    EXPECT_TRUE(RequestScope::isSearching(inner));
    EXPECT_FALSE(RequestScope::isSearching(outer));
    EXPECT_FALSE(RequestScope::sourcesCallback(inner));

    // Outside any scope nothing is reported.
    EXPECT_FALSE(RequestScope::hintCallback(nullptr));
    EXPECT_FALSE(RequestScope::usageCallback(nullptr));
    EXPECT_FALSE(RequestScope::isSearching(nullptr));
}
