#include "features/chat/message_figures.h"

#include "agent/runtime/context_estimate.h"

namespace pelto {

MessageFigures::Running MessageFigures::runningAt(std::size_t index) const {
    return index == 0 ? Running() : running_[index - 1];
}

void MessageFigures::update(const MessageList &messages) {
    const std::size_t kept = std::min(messages.sharedPrefix(messages_), running_.size());
    running_.resize(kept);
    priced_.resize(std::min(priced_.size(), kept));
    for (std::size_t i = kept; i < messages.size(); ++i) {
        const ChatMessage &message = messages[i];
        Running next = runningAt(i);
        const runtime::MessageWeight weight = runtime::weightOf(message);
        next.characters += weight.characters;
        next.images += weight.images;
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
    messages_ = messages;
}

qint64 MessageFigures::estimateFrom(qsizetype index) const {
    const Running before = runningAt(std::size_t(index));
    const Running &all = running_.back();
    return runtime::tokensOfWeight({all.characters - before.characters, all.images - before.images});
}

qint64 MessageFigures::contextTokens() const {
    if (running_.empty())
        return 0;
    const Running &all = running_.back();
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
    for (std::size_t i = priced_.size(); i < messages.size(); ++i)
        priced_.push_back(sumOfUses(usesIn(messages[i], qsizetype(i)), settings, i ? priced_.back() : UsageSum()));
    return priced_.empty() ? UsageSum() : priced_.back();
}

}  // namespace pelto
