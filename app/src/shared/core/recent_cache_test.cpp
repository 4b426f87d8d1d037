#include "shared/core/recent_cache.h"

#include <QString>
#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(RecentCache, DropsTheLeastRecentlyUsedEntry) {
    RecentCache<QString, int> cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    ASSERT_NE(cache.find("a"), nullptr);  // "a" is now the most recent; "b" the least
    cache.insert("d", 4);
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.size(), 3);
    cache.insert("c", 30);  // a replaced entry counts as used
    cache.insert("e", 5);
    EXPECT_FALSE(cache.contains("a"));
    ASSERT_NE(cache.find("c"), nullptr);
    EXPECT_EQ(*cache.find("c"), 30);
    EXPECT_EQ(*cache.find("d"), 4);
    EXPECT_EQ(*cache.find("e"), 5);
    EXPECT_EQ(cache.find("x"), nullptr);
}

}  // namespace
}  // namespace pelto
