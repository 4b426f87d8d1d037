#pragma once
// The figures the chat's side views show of its messages: the context they fill, the model's
// window, whether a summary can be made, the latest task list and the usage. A streamed reply
// brings a new message list several times a second, and a long chat has thousands of messages, so
// the figures are kept as running values per message: taking a new list reads only the messages
// it does not share with the one before (the shared prefix is found by block), never the whole
// chat. Weighing a message (its text's token length) is the dear part, and the estimate needs only
// the messages after the provider's last count, so messages are weighed when an estimate first
// reaches them: opening a long chat weighs its last few. The answers equal those of the functions
// that read a plain list (contextTokensOf and the rest).

#include <optional>
#include <vector>

#include "agent/runtime/context_estimate.h"
#include "agent/tools/todo_list.h"
#include "shared/models/ai_settings.h"
#include "shared/models/message_list.h"
#include "shared/models/usage_sum.h"

namespace pelto {

class MessageFigures {
public:
    // Takes the chat's messages as they are now.
    void update(const MessageList &messages);

    const MessageList &messages() const { return messages_; }
    qint64 contextTokens() const;
    std::optional<qint64> contextWindow() const;
    // Whether there is a user message after the latest summary to attach a new one to.
    bool summarizable() const;
    std::optional<std::vector<tools::TodoItem>> latestTodos() const;
    // The usage priced with `settings` (null while they load); the sums are kept until the
    // settings differ.
    UsageSum usage(const AiSettings *settings);

    // How many messages the last update read, so a test can see what a streamed chunk cost.
    std::size_t lastRead() const { return lastRead_; }
    // How many times a message has been weighed in all, so a test can see what an open cost.
    std::size_t weighed() const { return weighed_; }

private:
    // What the messages up to and including one of them add up to.
    struct Running {
        qsizetype lastSummary = -1;
        qsizetype lastUser = -1;
        qsizetype lastCounted = -1;  // the last message with the provider's own count
        std::optional<qint64> window;
        qsizetype lastTodos = -1;
    };

    Running runningAt(std::size_t index) const;
    const runtime::MessageWeight &weightAt(std::size_t index) const;
    void addWeight(std::size_t index, int sign) const;
    qint64 estimateFrom(qsizetype index) const;

    MessageList messages_;
    std::vector<Running> running_;
    // Weighed on demand; the sum covers the messages from `summedFrom_` to the end.
    mutable std::vector<std::optional<runtime::MessageWeight>> weights_;
    mutable std::optional<std::size_t> summedFrom_;
    mutable runtime::MessageWeight sum_;
    mutable std::size_t weighed_ = 0;
    std::vector<UsageSum> priced_;  // a prefix of the messages, priced with `pricedWith_`
    std::optional<AiSettings> pricedWith_;
    bool pricedWithNone_ = false;  // priced while the settings were loading
    std::size_t lastRead_ = 0;
};

}  // namespace pelto
