/*
 * Checks the JSON form of token usages in both directions, then their sum, equality and hash. Each
 * table row gives a stored text, the record it reads as and the text written back, which may be
 * shorter than the stored one.
 */
#include <gtest/gtest.h>

#include "shared/models/record_format_error.h"
#include "shared/models/token_usage.h"

namespace pelto {
namespace {

TEST(TokenUsageTest, Json) {
    struct Case {
        const char *stored;
        TokenUsage read;
        const char *written;
    };
    // The second row loses its zero cache counts when written. The last cuts fractions toward zero
    // and drops the unknown key.
    const Case cases[] = {
        {R"({})", {0, 0, 0, 0}, R"({"input":0,"output":0})"},
        {R"({"input":10,"output":5,"cacheRead":0,"cacheWrite":0})", {10, 5, 0, 0}, R"({"input":10,"output":5})"},
        {R"({"input":130,"output":5,"cacheRead":100,"cacheWrite":20})",
         {130, 5, 100, 20},
         R"({"input":130,"output":5,"cacheRead":100,"cacheWrite":20})"},
        {R"({"input":12.9,"output":-1.5,"cacheWrite":3,"other":"x"})",
         {12, -1, 0, 3},
         R"({"input":12,"output":-1,"cacheWrite":3})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        const TokenUsage usage = TokenUsage::fromJson(Json::parse(c.stored));
        EXPECT_EQ(usage, c.read);
        // Comparing dumped text also fixes the order of the keys.
        EXPECT_EQ(usage.toJson().dump(), c.written);
    }
    EXPECT_THROW(TokenUsage::fromJson(Json::parse(R"({"input":"10"})")), RecordFormatError);
    // A boolean must be refused, not counted as 1.
    EXPECT_THROW(TokenUsage::fromJson(Json::parse(R"({"cacheRead":true})")), RecordFormatError);
}

TEST(TokenUsageTest, SumEqualityHash) {
    const TokenUsage a{1, 2, 3, 4}, b{1, 2, 3, 4}, zero{};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a + zero, a);
    EXPECT_EQ(a + b, (TokenUsage{2, 4, 6, 8}));
    // Swapped cache counts have the same total but are still a different usage.
    EXPECT_NE(a, (TokenUsage{1, 2, 4, 3}));
}

}  // namespace
}  // namespace pelto
