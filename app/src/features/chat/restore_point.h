#pragma once
// A point of a chat that the files its agent changed can be put back to: before a question whose
// reply changed files, or a checkpoint at a later tool round of that reply. Each point lists the
// files changed from it up to the next point of the same reply.

#include <QString>
#include <vector>

#include "shared/models/changed_file.h"
#include "shared/models/message_list.h"

namespace pelto {

struct RestorePoint {
    qsizetype messageIndex = 0;  // the question's index before it; the reply's for a checkpoint
    qint64 round = 0;            // 0 before the question; else the round the checkpoint starts at
    QString prompt;              // the question the reply answers
    std::vector<ChangedFile> files;

    bool checkpoint() const { return round != 0; }
    // The points of the chat, oldest first. A reply's checkpoints are the rounds after its first
    // round that changed files; a stretch of rounds that changed nothing gives no point.
    static std::vector<RestorePoint> inMessages(const MessageList &messages);

    bool operator==(const RestorePoint &) const = default;
};

}  // namespace pelto
