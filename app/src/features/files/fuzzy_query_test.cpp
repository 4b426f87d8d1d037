#include "features/files/fuzzy_query.h"

#include <gtest/gtest.h>

#include "features/files/first_sorted.h"

namespace {

using namespace pelto::files;
using Indexes = std::vector<qsizetype>;

TEST(FuzzyQuery, ScoresAsTheTableSays) {
    struct Case {
        const char *query;
        const char *path;
        std::optional<FuzzyMatch> expected;
    };
    const Case cases[] = {
        // In the file name (3 + 4 at a word start, then 3 + 5 in a run) minus the length 8; the
        // full-path scan scores the same and the name's match stands.
        {"ab", "src/ab.c", FuzzyMatch{{4, 5}, 1492}},
        // Not in the name: the full path gives 1 + 4 at position 0, then 3 + 4 after the "/".
        {"sa", "src/ab.c", FuzzyMatch{{0, 4}, 1192}},
        // A capital after a small letter starts a word.
        {"fb", "FooBar.txt", FuzzyMatch{{0, 3}, 1390}},
        {"FB", "FooBar.txt", FuzzyMatch{{0, 3}, 1390}},
        {"f b", "FooBar.txt", FuzzyMatch{{0, 3}, 1390}},
        // Outside ASCII: lower-cased in full, the name start from the path itself.
        {"é", "Café.md", FuzzyMatch{{3}, 293}},
        {"É", "Café.md", FuzzyMatch{{3}, 293}},
        // The greedy scan never goes back.
        {"ba", "ab", std::nullopt},
        {"x", "src/ab.c", std::nullopt},
        // Separators "_", "-", "." start words; folders score 1 a character.
        {"ac", "a_b-c", FuzzyMatch{{0, 4}, 1395}},
        {"lm", "lib/main.c", FuzzyMatch{{0, 4}, 1190}},
        // The name scan scores higher than a full scan that starts earlier.
        {"mai", "main/x/main.c", FuzzyMatch{{7, 8, 9}, 2287}},
        // A tab is not a space: it stays in the query.
        {"a\tb", "a\tb", FuzzyMatch{{0, 1, 2}, 2297}},
        // Empty queries match everything with nothing to highlight.
        {"", "anything", FuzzyMatch{{}, 0}},
        {"   ", "anything", FuzzyMatch{{}, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.query) + " ~ " + c.path);
        const FuzzyQuery query(QString::fromUtf8(c.query));
        const QString path = QString::fromUtf8(c.path);
        const std::optional<FuzzyMatch> found = query.match(path);
        EXPECT_EQ(found, c.expected);
        // score agrees with match on every path.
        EXPECT_EQ(query.score(path), c.expected ? std::optional<qint64>(c.expected->score) : std::nullopt);
    }
}

TEST(FuzzyQuery, KeepsPositionsOnThePathWhenLowerCasingChangesItsLength) {
    // "İ" lower-cases to two code units, so positions in the lower-cased copy run past the path.
    const QString path = QString::fromUtf8("İİİ/İİb");
    ASSERT_GT(path.toLower().size(), path.size());
    const std::optional<FuzzyMatch> found = FuzzyQuery("b").match(path);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->indexes, Indexes{6});
    EXPECT_EQ(found->score, 300 - path.size());
    const std::optional<FuzzyMatch> both = FuzzyQuery(QString::fromUtf8("ib")).match(path);
    ASSERT_TRUE(both);
    for (const qsizetype index : both->indexes)
        EXPECT_LT(index, path.size());
    EXPECT_EQ(both->indexes.back(), 6);
}

TEST(FuzzyQuery, BestKeepsTheTopFiftyInScoreThenInputOrder) {
    EXPECT_TRUE(FuzzyQuery("a").best({}).empty());
    EXPECT_TRUE(FuzzyQuery("zz").best({"a", "b"}).empty());

    QStringList paths;
    for (int i = 0; i < 60; ++i)
        paths.append(QStringLiteral("dir%1/ab").arg(i % 2 ? "x" : "xy"));
    paths.append("ab");  // the shortest path scores highest
    const std::vector<FuzzyResult> best = FuzzyQuery("ab").best(paths);
    ASSERT_EQ(best.size(), 50u);
    EXPECT_EQ(best[0].path, "ab");
    EXPECT_EQ(best[0].indexes, (Indexes{0, 1}));
    // Then the 30 shorter "dirx/ab" in input order, then "dirxy/ab".
    EXPECT_EQ(best[1].path, "dirx/ab");
    EXPECT_EQ(best[31].path, "dirxy/ab");
    EXPECT_EQ(best[31].indexes, (Indexes{6, 7}));
    EXPECT_GT(best[1].score, best[31].score);

    const std::vector<FuzzyResult> all = FuzzyQuery("").best({"b", "a"});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].path, "b");
    EXPECT_EQ(all[0].score, 0);
}

TEST(FirstSorted, KeepsTheFirstItemsWithEqualsInInputOrder) {
    struct Item {
        int key;
        char tag;
        bool operator==(const Item &) const = default;
    };
    const auto byKey = [](const Item &a, const Item &b) { return a.key - b.key; };
    const std::vector<Item> items{{3, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}, {1, 'f'}};
    EXPECT_TRUE(firstSorted(items, 0, byKey).empty());
    EXPECT_TRUE(firstSorted(items, -1, byKey).empty());
    EXPECT_EQ(firstSorted(items, 2, byKey), (std::vector<Item>{{1, 'b'}, {1, 'd'}}));
    EXPECT_EQ(firstSorted(items, 4, byKey), (std::vector<Item>{{1, 'b'}, {1, 'd'}, {1, 'f'}, {2, 'c'}}));
    EXPECT_EQ(firstSorted(items, 10, byKey),
              (std::vector<Item>{{1, 'b'}, {1, 'd'}, {1, 'f'}, {2, 'c'}, {3, 'a'}, {3, 'e'}}));
    EXPECT_TRUE(firstSorted(std::vector<Item>{}, 3, byKey).empty());
}

}  // namespace
