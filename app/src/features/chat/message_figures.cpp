/*
 * Keeps a chat's context size, window, task list and usage current as its messages change, without
 * reading the whole list again. update() cuts the per-message caches back to the part shared with
 * the old list and reads the rest, which leaves `running_` and `weights_` as long as `messages_`.
 * Weights are first taken when contextTokens() needs an estimate, prices when usage() is called.
 */
#include "features/chat/message_figures.h"

namespace pelto {

MessageFigures::Running MessageFigures::runningAt(std::size_t index) const {
    return index == 0 ? Running() : running_[index - 1];
}

const runtime::MessageWeight &MessageFigures::weightAt(std::size_t index) const {
    std::optional<runtime::MessageWeight> &weight = weights_[index];
    if (!weight) {
        weight = runtime::weightOf(messages_[index]);
        ++weighed_;
    }
    return *weight;
}

void MessageFigures::addWeight(std::size_t index, int sign) const {
    const runtime::MessageWeight &weight = weightAt(index);
    sum_.characters += sign * weight.characters;
    sum_.images += sign * weight.images;
}

void MessageFigures::update(const MessageList &messages) {
    const std::size_t kept = std::min(messages.sharedPrefix(messages_), running_.size());
    // A sum reaching into the kept messages stays: it loses the dropped ones and gains the new.
    if (summedFrom_ && *summedFrom_ > kept)
        summedFrom_.reset();
    // Has to run before `messages_` and `weights_` are cut, as it needs the old entries. They were
    // weighed when they entered the sum, so nothing is weighed again here.
    for (std::size_t i = kept; summedFrom_ && i < running_.size(); ++i)
        addWeight(i, -1);
    running_.resize(kept);
    weights_.resize(kept);
    // usage() alone fills `priced_`, so it can be shorter than the kept part; without the min,
    // resize would pad it with empty sums that pass for priced messages.
    priced_.resize(std::min(priced_.size(), kept));
    messages_ = messages;
    weights_.resize(messages.size());
    for (std::size_t i = kept; i < messages.size(); ++i) {
        const ChatMessage &message = messages[i];
        Running next = runningAt(i);
        if (summedFrom_)
            addWeight(i, 1);
        const auto index = qsizetype(i);
        if (message.contextSummary)
            next.lastSummary = index;
        if (message.role == ChatRole::user)
            next.lastUser = index;
        if (message.contextTokens)
            next.lastCounted = index;
        if (message.contextWindow)
            next.window = message.contextWindow;
        if (tools::latestTodos(message))
            next.lastTodos = index;
        running_.push_back(next);
    }
    lastRead_ = messages.size() - kept;
}

// Slides the start of the sum to `index` instead of adding up anew. With the sum starting at 5, a
// call for 3 adds messages 4 and 3, and a call for 7 takes off 5 and 6.
qint64 MessageFigures::estimateFrom(qsizetype index) const {
    const auto from = std::size_t(index);
    if (!summedFrom_) {
        summedFrom_ = messages_.size();
        sum_ = {};
    }
    for (; *summedFrom_ > from; --*summedFrom_)
        addWeight(*summedFrom_ - 1, 1);
    for (; *summedFrom_ < from; ++*summedFrom_)
        addWeight(*summedFrom_, -1);
    return runtime::tokensOfWeight(sum_);
}

qint64 MessageFigures::contextTokens() const {
    if (running_.empty())
        return 0;
    const Running &all = running_.back();
    // With no summary and no count both indexes are -1: the start becomes 0, -1 >= 0 fails, and
    // the whole chat is estimated.
    const qsizetype start = std::max<qsizetype>(0, all.lastSummary);
    if (all.lastCounted >= start)
        return *messages_[std::size_t(all.lastCounted)].contextTokens + estimateFrom(all.lastCounted);
    return estimateFrom(start);
}

std::optional<qint64> MessageFigures::contextWindow() const {
    return running_.empty() ? std::nullopt : running_.back().window;
}

bool MessageFigures::summarizable() const {
    if (running_.empty())
        return false;
    const Running &all = running_.back();
    // A user message at index 0 is not enough even without a summary: 0 > max(0, -1) is false.
    return all.lastUser > std::max<qsizetype>(0, all.lastSummary);
}

std::optional<std::vector<tools::TodoItem>> MessageFigures::latestTodos() const {
    if (running_.empty() || running_.back().lastTodos < 0)
        return std::nullopt;
    return tools::latestTodos(messages_[std::size_t(running_.back().lastTodos)]);
}

UsageSum MessageFigures::usage(const AiSettings *settings) {
    const bool same = settings ? pricedWith_ && *pricedWith_ == *settings : pricedWithNone_;
    if (!same) {
        priced_.clear();
        pricedWithNone_ = !settings;
        pricedWith_ = settings ? std::optional<AiSettings>(*settings) : std::nullopt;
    }
    // Read through a const list: the non-const access would copy each message it touched.
    const MessageList &messages = messages_;
    priced_.reserve(messages.size());
    // An entry is the total up to its message, built on the entry before it, so after a streamed
    // chunk only the replaced message is priced.
    for (std::size_t i = priced_.size(); i < messages.size(); ++i)
        priced_.push_back(sumOfUses(usesIn(messages[i], qsizetype(i)), settings, i ? priced_.back() : UsageSum()));
    return priced_.empty() ? UsageSum() : priced_.back();
}

}  // namespace pelto
