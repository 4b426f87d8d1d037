/*
 * Collects the token uses of chat messages and adds them up into one usage and cost. Every usesIn
 * overload goes through addUsesOf, so a single message and a whole list are counted by the same
 * rules. sumOfUses then takes each use's reported cost or works one out from a price.
 */
#include "shared/models/usage_sum.h"

namespace pelto {

namespace {

std::optional<ModelPrice> priceFor(const QString &model, const AiSettings &settings) {
    // A price from the user's settings wins over the list price.
    if (const auto own = settings.modelPrices.find(model); own != settings.modelPrices.end())
        return own->second;
    return settings.listPriceFor(model);
}

void addUsesOf(const ChatMessage &message, qsizetype index, std::vector<Use> &uses) {
    // Writing a summary costs tokens too; they count with the message that holds it.
    if (message.contextSummary && message.contextSummary->usage)
        uses.push_back({index, message.contextSummary->model, std::nullopt, *message.contextSummary->usage});
    // A cost without token counts still becomes a use, with zero tokens, so that the cost reaches
    // the sum.
    if (message.usage)
        uses.push_back({index, message.model, message.cost, *message.usage});
    else if (message.cost)
        uses.push_back({index, message.model, message.cost, TokenUsage()});
}

template <typename Messages>
std::vector<Use> usesOf(const Messages &messages) {
    std::vector<Use> uses;
    for (qsizetype index = 0; index < qsizetype(messages.size()); ++index)
        addUsesOf(messages[size_t(index)], index, uses);
    return uses;
}

}  // namespace

std::vector<Use> usesIn(const std::vector<ChatMessage> &messages) { return usesOf(messages); }

std::vector<Use> usesIn(const MessageList &messages) { return usesOf(messages); }

std::vector<Use> usesIn(const ChatMessage &message, qsizetype index) {
    std::vector<Use> uses;
    addUsesOf(message, index, uses);
    return uses;
}

double costAt(const TokenUsage &usage, const ModelPrice &price) {
    // Without a cache read price, a tenth of the input price is used.
    const double cacheReadPrice = price.cacheRead.value_or(price.input / 10);
    // Input includes the cache tokens, so they are taken out before being charged at their own
    // rates. With input 130, cache read 100 and cache write 20, 10 remain; at prices 3 and 15 per
    // million and 5 output tokens that is (30 + 75 + 30 + 75) / 1000000 = 0.00021.
    const double uncachedInput = double(usage.input) - double(usage.cacheRead) - double(usage.cacheWrite);
    return (uncachedInput * price.input + double(usage.cacheWrite) * 1.25 * price.input +
            double(usage.cacheRead) * cacheReadPrice + double(usage.output) * price.output) /
           1000000.0;
}

UsageSum sumOfUses(const std::vector<Use> &uses, const AiSettings *settings, UsageSum from) {
    // Starting from an earlier sum lets a caller add new uses without counting the old ones again.
    UsageSum sum = std::move(from);
    for (const Use &use : uses) {
        sum.usage = sum.usage + use.usage;
        // A reported cost is final: no price is looked up, even when one is known.
        if (use.reported) {
            sum.cost = sum.cost.value_or(0) + *use.reported;
            continue;
        }
        const std::optional<ModelPrice> price =
            use.model && settings ? priceFor(*use.model, *settings) : std::optional<ModelPrice>();
        // The tokens are already added, so the flag tells that the cost covers only part of them.
        if (!price) {
            sum.unpriced = true;
            continue;
        }
        // The cost stays none until a first amount is known, which keeps an unknown cost apart
        // from zero.
        sum.cost = sum.cost.value_or(0) + costAt(use.usage, *price);
    }
    return sum;
}

UsageSum usageOf(const std::vector<ChatMessage> &messages, const AiSettings *settings) {
    return sumOfUses(usesIn(messages), settings);
}

UsageSum usageOf(const MessageList &messages, const AiSettings *settings) {
    return sumOfUses(usesIn(messages), settings);
}

}  // namespace pelto
