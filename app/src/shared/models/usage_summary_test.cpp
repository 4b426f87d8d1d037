/*
 * Checks the usage sums and the texts made from them, with two invented models whose prices give
 * round results. The first test runs a table of message lists through `usageOf` and compares
 * tokens, cost and the unpriced flag. The second checks the number formats in English and
 * Traditional Chinese, then whole labels and tooltips, and last the model names. Both take their
 * prices from `pricedSettings`, so changing a price there changes the expected dollars in both.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_zh.h"
#include "shared/models/usage_sum.h"
#include "shared/models/usage_summary.h"
#include "testing/usage_replies.h"

namespace {

using pelto::ChatMessage;
using pelto::ChatRole;
using pelto::TokenUsage;

using testing_support::usageReply;

pelto::AiSettings pricedSettings() {
    pelto::AiSettings settings;
    // Dollars per million tokens for input, output and cache reads. This model has no cache-read
    // price, so its reads cost a tenth of its input price, 0.2.
    settings.modelPrices["priced"] = {2.0, 10.0, std::nullopt};
    settings.modelPrices["cached"] = {4.0, 20.0, 0.5};
    return settings;
}

TEST(UsageSum, AddsUpTokensAndPricesEachUseOnce) {
    const pelto::AiSettings settings = pricedSettings();
    ChatMessage summarized = usageReply("priced", TokenUsage{1000000, 0, 0, 0});
    // The summary carries its own model, so the expected 22 dollars are 1M input × 2 for the reply
    // plus 1M output × 20 for the summary; pricing both as "priced" would give 12.
    summarized.contextSummary = pelto::ContextSummary{"earlier", TokenUsage{0, 1000000, 0, 0}, QString("cached")};
    ChatMessage branched = usageReply("priced", TokenUsage{1, 1, 0, 0});
    // The 5M tokens in the other branch would add 10 dollars if they counted. What remains is one
    // input and one output token, (2 + 10) / 1M = 0.000012.
    branched.otherBranches = {{usageReply("priced", TokenUsage{5000000, 0, 0, 0})}};

    struct Case {
        const char *name;
        std::vector<ChatMessage> messages;
        const pelto::AiSettings *settings;
        pelto::UsageSum expected;
    };
    // A user message and a reply with neither usage nor cost are no uses at all, so the first row
    // expects the default sum with `unpriced` false. In the row with its own cache-read price the
    // whole input is cache reads, so it costs 0.5 and not 4.
    const Case cases[] = {
        {"nothing to count", {ChatMessage(ChatRole::user, "hi"), usageReply("priced", std::nullopt)}, &settings, {}},
        // 0.5M uncached × 2 + 0.2M writes × 2.5 + 0.3M reads × 0.2 (a tenth of input) + 0.1M × 10.
        {"cache reads and writes",
         {usageReply("priced", TokenUsage{1000000, 100000, 300000, 200000})},
         &settings,
         {2.56, false, {1000000, 100000, 300000, 200000}}},
        {"own cache-read price",
         {usageReply("cached", TokenUsage{1000000, 0, 1000000, 0})},
         &settings,
         {0.5, false, {1000000, 0, 1000000, 0}}},
        {"a reported cost wins over the price",
         {usageReply("priced", TokenUsage{1000000, 0, 0, 0}, 0.01)},
         &settings,
         {0.01, false, {1000000, 0, 0, 0}}},
        {"a cost reported without tokens", {usageReply("priced", std::nullopt, 0.25)}, &settings, {0.25, false, {}}},
        {"a model without a price",
         {usageReply("priced", TokenUsage{1000000, 0, 0, 0}), usageReply("mystery", TokenUsage{10, 20, 0, 0})},
         &settings,
         {2.0, true, {1000010, 20, 0, 0}}},
        {"settings still loading",
         {usageReply("priced", TokenUsage{10, 20, 0, 0})},
         nullptr,
         {std::nullopt, true, {10, 20, 0, 0}}},
        {"a summary counts with its message, at its own model's price",
         {summarized},
         &settings,
         {22.0, false, {1000000, 1000000, 0, 0}}},
        {"other branches do not count", {branched}, &settings, {0.000012, false, {1, 1, 0, 0}}},
    };
    for (const Case &c : cases) {
        const pelto::UsageSum sum = pelto::usageOf(c.messages, c.settings);
        EXPECT_EQ(sum.usage, c.expected.usage) << c.name;
        EXPECT_EQ(sum.unpriced, c.expected.unpriced) << c.name;
        // Must stop the test on a mismatch, because the next check dereferences both optionals.
        ASSERT_EQ(sum.cost.has_value(), c.expected.cost.has_value()) << c.name;
        // Compared with a tolerance, since the costs are sums of floating-point products.
        if (sum.cost)
            EXPECT_NEAR(*sum.cost, *c.expected.cost, 1e-9) << c.name;
    }
    // A listed model falls back to the built-in list price.
    EXPECT_NEAR(
        *pelto::usageOf(std::vector<ChatMessage>{usageReply("gpt-6.2-sol", TokenUsage{1000000, 0, 0, 0})}, &settings)
             .cost,
        2.0, 1e-9);
}

TEST(UsageSummary, FormatsCountsCostsAndTheLabel) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    struct Tokens {
        qint64 count;
        const char *english;
        const char *chinese;
    };
    // The rows sit around the unit borders: 1234 has reached K but not 萬, so Chinese shows it
    // plain, and 999950 is 99.995萬, which rounds to 100萬 without moving up a unit.
    for (const Tokens &t :
         {Tokens{0, "0", "0"}, Tokens{999, "999", "999"}, Tokens{1234, "1.2K", "1234"}, Tokens{12345, "12K", "1.2萬"},
          Tokens{999950, "1M", "100萬"}, Tokens{1000000, "1M", "100萬"}, Tokens{2500000000, "2.5B", "25億"}}) {
        EXPECT_EQ(pelto::formatTokens(english, t.count), QString::fromUtf8(t.english)) << t.count;
        EXPECT_EQ(pelto::formatTokens(taiwan, t.count), QString::fromUtf8(t.chinese)) << t.count;
    }
    for (const auto &[dollars, text] : std::vector<std::pair<double, QString>>{
             {0, "$0"}, {0.00005, "<$0.0001"}, {0.0042, "$0.0042"}, {0.01, "$0.01"}, {1.234, "$1.23"}})
        EXPECT_EQ(pelto::formatCost(dollars), text) << dollars;
    EXPECT_EQ(pelto::formatDollars(5.0), "$5");
    EXPECT_EQ(pelto::formatDollars(2.5), "$2.50");

    const pelto::AiSettings settings = pricedSettings();
    const pelto::AppLocalizationsEn en;
    const pelto::AppLocalizationsZh zh;
    // Tokens are 12000 + 345 + 100 = 12445, shown as 12K. The priced reply costs 10000 × 2 + 2000
    // × 0.2 + 345 × 10 per million, about 0.0239, shown as $0.02; the second reply has no price
    // and brings the "≥".
    const std::vector<ChatMessage> mixed = {usageReply("priced", TokenUsage{12000, 345, 2000, 0}),
                                            usageReply("mystery", TokenUsage{100, 0, 0, 0})};
    EXPECT_EQ(pelto::usageSummary(en, english, mixed, &settings),
              (pelto::UsageSummary{"12K tokens · ≥ $0.02",
                                   "Input: 12,100 · Output: 345\nRead from the prompt cache: 2,000\n"
                                   "Estimated from list prices; see Settings › Model.\n"
                                   "Some replies' models have no price, so their cost isn't counted."}));
    // 20000 output tokens at 10 per million are $0.20, and 20000 / 10000 is 2.0, which loses its
    // ".0". With no cache reads that tooltip line is absent.
    EXPECT_EQ(
        pelto::usageSummary(zh, taiwan, {usageReply("priced", TokenUsage{0, 20000, 0, 0})}, &settings),
        (pelto::UsageSummary{QString::fromUtf8("2萬 個 token · $0.20"),
                             QString::fromUtf8("輸入：0 · 輸出：20,000\n依牌價估算；可在「設定 › 模型」調整。")}));
    // Nothing priced at all: no cost in the label, but the tooltip says why.
    EXPECT_EQ(pelto::usageSummary(en, english, {usageReply("mystery", TokenUsage{10, 5, 0, 0})}, &settings),
              (pelto::UsageSummary{"15 tokens",
                                   "Input: 10 · Output: 5\n"
                                   "Some replies' models have no price, so their cost isn't counted."}));
    // A reported cost alone gives no summary, as the label needs tokens.
    EXPECT_EQ(pelto::usageSummary(en, english, {usageReply("priced", std::nullopt, 0.5)}, &settings), std::nullopt);
    EXPECT_EQ(pelto::usageSummary(en, english, {}, &settings), std::nullopt);

    pelto::AiSettings named = settings;
    // The user's name applies here because no built-in option has this id.
    named.modelNames["mystery"] = "My model";
    const auto single = pelto::replyUsageSummary(en, english, {usageReply("mystery", TokenUsage{1, 1, 0, 0})}, &named);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->tooltip.startsWith("Model: My model\nInput: 1"));
    // A built-in model is named even with null settings.
    EXPECT_EQ(pelto::replyModelLabel(nullptr, "gemini-4-neon"), "Gemini 4 Neon");
    EXPECT_EQ(pelto::replyModelLabel(&named, "unknown"), "unknown");
}

}  // namespace
