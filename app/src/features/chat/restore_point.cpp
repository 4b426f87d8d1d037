/*
 * Looks at neighbouring messages in pairs and splits the tool calls of an answered question into
 * stretches of rounds, turning stretches with changed files into restore points.
 */
#include "features/chat/restore_point.h"

#include <limits>

namespace pelto {

std::vector<RestorePoint> RestorePoint::inMessages(const MessageList &messages) {
    std::vector<RestorePoint> points;
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        const ChatMessage &question = messages[i];
        const ChatMessage &reply = messages[i + 1];
        if (question.role != ChatRole::user || reply.role != ChatRole::model || reply.toolCalls.empty())
            continue;
        // Neighbouring bounds form half-open ranges: checkpoints at 3 and 4 give [0, 3), [3, 4)
        // and [4, max).
        std::vector<qint64> bounds{0};
        for (const qint64 round : reply.checkpointRounds())
            bounds.push_back(round);
        bounds.push_back(std::numeric_limits<qint64>::max());
        for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
            const qint64 from = bounds[b];
            const qint64 to = bounds[b + 1];
            std::vector<ChangedFile> files = ChangedFile::inCalls(reply.toolCalls, [from, to](const ToolCall &call) {
                // A call without a round counts as round 0, so it belongs to the point before the
                // question.
                const qint64 round = call.round.value_or(0);
                return round >= from && round < to;
            });
            if (files.empty())
                continue;
            points.push_back({from == 0 ? qsizetype(i) : qsizetype(i + 1), from, question.text, std::move(files)});
        }
    }
    return points;
}

}  // namespace pelto
