#pragma once
// The tokens and dollars a list of chat messages stands for. Every place that shows usage or money
// (the line under a reply, the top bar, the spending limit) adds up through here, so they agree: a
// cost the reply reported itself wins over a price lookup, cache writes cost a quarter more than
// input and cache reads their own price, and a use that cannot be priced is counted as such rather
// than as free.

#include <QString>
#include <optional>
#include <vector>

#include "shared/models/ai_settings.h"
#include "shared/models/chat_message.h"
#include "shared/models/message_list.h"
#include "shared/models/token_usage.h"

namespace pelto {

// One costed item of a message list: a reply's own figures, or those of the summary it holds.
struct Use {
    qsizetype index = 0;  // of the message in the list
    std::optional<QString> model;
    std::optional<double> reported;  // dollars the reply reported itself
    TokenUsage usage;

    bool operator==(const Use &) const = default;
};

struct UsageSum {
    std::optional<double> cost;  // none when no use could be costed
    bool unpriced = false;       // at least one use had neither a reported cost nor a price
    TokenUsage usage;

    bool operator==(const UsageSum &) const = default;
};

// The uses of the given messages in order; other branches of a reply do not count.
std::vector<Use> usesIn(const std::vector<ChatMessage> &messages);
std::vector<Use> usesIn(const MessageList &messages);
// The uses of one message, the one at `index` of its list.
std::vector<Use> usesIn(const ChatMessage &message, qsizetype index);
// The sum, priced with the settings, added on to `from` (a reader keeping running sums passes the
// sum so far); every use without a reported cost is unpriced while there are no settings (still
// loading).
UsageSum sumOfUses(const std::vector<Use> &uses, const AiSettings *settings, UsageSum from = {});
UsageSum usageOf(const std::vector<ChatMessage> &messages, const AiSettings *settings);
UsageSum usageOf(const MessageList &messages, const AiSettings *settings);

// The dollars `usage` costs at `price`.
double costAt(const TokenUsage &usage, const ModelPrice &price);

}  // namespace pelto
