/*
 * Keeps the open questions of each chat in two maps: one slot for the chat's own agent and a queue
 * for its background agents. Asking returns a shared handle that the asker can wait on while the
 * map holds the same object. Lookups and removals that span both maps try the slot first, then the
 * front of the queue. Taking a question out doesn't answer it, so whoever takes it must do so, or
 * its asker keeps waiting.
 */
#include "features/chat/tool_approvals.h"

#include <algorithm>

namespace pelto {

std::shared_ptr<ToolApproval> ToolApprovals::ask(const QString &chatId, ToolCall call) {
    auto approval = std::make_shared<ToolApproval>(std::move(call));
    const std::shared_ptr<ToolApproval> older = std::exchange(pending_[chatId], approval);
    // Answered after the new one is in place, so whoever the older answer wakes sees the new one.
    if (older)
        older->answer(false);
    return approval;
}

std::shared_ptr<ToolApproval> ToolApprovals::askBackground(const QString &chatId, const QString &agentId,
                                                           ToolCall call) {
    auto approval = std::make_shared<ToolApproval>(std::move(call));
    background_[chatId].push_back({agentId, approval});
    return approval;
}

std::shared_ptr<ToolApproval> ToolApprovals::pending(const QString &chatId) const {
    const auto found = pending_.find(chatId);
    return found == pending_.end() ? nullptr : found->second;
}

std::shared_ptr<ToolApproval> ToolApprovals::next(const QString &chatId) const {
    if (std::shared_ptr<ToolApproval> main = pending(chatId))
        return main;
    const auto asks = background_.find(chatId);
    // `front` needs a non-empty queue, which holds because both methods that remove questions
    // erase a chat's entry once its queue runs empty.
    return asks == background_.end() ? nullptr : asks->second.front().approval;
}

// Gives nullopt in two cases: the own agent's question goes first, or no background question
// waits.
std::optional<QString> ToolApprovals::nextBackgroundAgent(const QString &chatId) const {
    if (pending_.contains(chatId))
        return std::nullopt;
    const auto asks = background_.find(chatId);
    return asks == background_.end() ? std::nullopt : std::optional<QString>(asks->second.front().agentId);
}

std::shared_ptr<ToolApproval> ToolApprovals::take(const QString &chatId) {
    const auto found = pending_.find(chatId);
    if (found == pending_.end())
        return nullptr;
    std::shared_ptr<ToolApproval> taken = found->second;
    pending_.erase(found);
    return taken;
}

std::shared_ptr<ToolApproval> ToolApprovals::takeNext(const QString &chatId) {
    if (std::shared_ptr<ToolApproval> main = take(chatId))
        return main;
    const auto asks = background_.find(chatId);
    if (asks == background_.end())
        return nullptr;
    std::shared_ptr<ToolApproval> taken = asks->second.front().approval;
    asks->second.pop_front();
    // A chat's queue is never kept empty, so finding it means a question waits.
    if (asks->second.empty())
        background_.erase(asks);
    return taken;
}

// Questions of other agents stay queued in their order. With asks from A, B and A, naming A
// returns two and leaves B's; naming no agent returns all three.
std::vector<std::shared_ptr<ToolApproval>> ToolApprovals::takeBackground(const QString &chatId,
                                                                         const std::optional<QString> &agentId) {
    std::vector<std::shared_ptr<ToolApproval>> taken;
    const auto asks = background_.find(chatId);
    if (asks == background_.end())
        return taken;
    std::erase_if(asks->second, [&](const BackgroundAsk &ask) {
        if (agentId && ask.agentId != *agentId)
            return false;
        taken.push_back(ask.approval);
        return true;
    });
    if (asks->second.empty())
        background_.erase(asks);
    return taken;
}

// Reaches only the own agent's question; background ones are left alone. The question leaves the
// map before it is answered, so code woken by the answer finds the slot free and may ask again.
bool ToolApprovals::answer(const QString &chatId, bool yes) {
    const std::shared_ptr<ToolApproval> taken = take(chatId);
    if (!taken)
        return false;
    taken->answer(yes);
    return true;
}

// Both maps are emptied before the first answer goes out. An answer can wake code that asks anew,
// and that question then lands in the fresh maps: it neither disturbs these loops nor gets
// declined by them.
void ToolApprovals::declineAll() {
    const std::map<QString, std::shared_ptr<ToolApproval>> main = std::exchange(pending_, {});
    const std::map<QString, std::deque<BackgroundAsk>> background = std::exchange(background_, {});
    for (const auto &[id, approval] : main)
        approval->answer(false);
    for (const auto &[id, asks] : background)
        for (const BackgroundAsk &ask : asks)
            ask.approval->answer(false);
}

}  // namespace pelto
