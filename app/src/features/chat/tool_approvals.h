#pragma once
// The questions about tool calls that wait on the user, per chat: at most one of the chat's own agent,
// and behind it those of its background agents, first asked first answered. A newer question of the
// own agent answers the older one no, so an agent can never be left waiting on a question the
// approval bar no longer shows.

#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/tool_approval.h"

namespace pelto {

class ToolApprovals {
public:
    // The new pending question of the chat's own agent.
    std::shared_ptr<ToolApproval> ask(const QString &chatId, ToolCall call);
    // A background agent's question, answered after every question asked before it.
    std::shared_ptr<ToolApproval> askBackground(const QString &chatId, const QString &agentId, ToolCall call);

    // The own agent's pending question; null when none waits.
    std::shared_ptr<ToolApproval> pending(const QString &chatId) const;
    // The question the next answer goes to: the own agent's, else the oldest background one.
    std::shared_ptr<ToolApproval> next(const QString &chatId) const;
    // The background agent whose question comes next, while the own agent asks nothing.
    std::optional<QString> nextBackgroundAgent(const QString &chatId) const;
    bool waits(const QString &chatId) const { return next(chatId) != nullptr; }

    // Each takes questions out without an answer, for the caller to answer once its state shows it.
    std::shared_ptr<ToolApproval> take(const QString &chatId);
    std::shared_ptr<ToolApproval> takeNext(const QString &chatId);
    // The background questions of the chat; of one agent only when it is named.
    std::vector<std::shared_ptr<ToolApproval>> takeBackground(const QString &chatId,
                                                              const std::optional<QString> &agentId = std::nullopt);

    // False when none waited.
    bool answer(const QString &chatId, bool yes);
    // Every question of every chat, answered no.
    void declineAll();

private:
    struct BackgroundAsk {
        QString agentId;
        std::shared_ptr<ToolApproval> approval;
    };

    std::map<QString, std::shared_ptr<ToolApproval>> pending_;
    std::map<QString, std::deque<BackgroundAsk>> background_;
};

}  // namespace pelto
