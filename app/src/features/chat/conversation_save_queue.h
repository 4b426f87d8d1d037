#pragma once
// Hands the chat list to the conversation store one save at a time, as the store asks. A reply
// changes its chat far more often than a save takes (every redraw of the streamed text, every tool
// round), so a list that arrives while a save runs waits, and a newer one replaces it: only the
// newest state has to reach the disk, and it always does, after the save before it has finished.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/conversation_store.h"

namespace pelto {

class ConversationSaveQueue : public QObject {
    Q_OBJECT
public:
    // `store` must outlive the queue, and the queue every save it started.
    explicit ConversationSaveQueue(ConversationStore &store, QObject *parent = nullptr);

    // Saves the list after the save that is running, if any; a list still waiting is dropped.
    void save(std::vector<ConversationPtr> conversations, MissingChats missing = MissingChats::remove);
    // Completes once nothing waits and no save runs.
    QCoro::Task<void> settled();
    bool isIdle() const { return !running_; }
    // Completes when the write under way ends, at once when none runs; a list waiting behind it
    // starts its own write then.
    QCoro::Task<void> currentWrite();

signals:
    // A list was written, or its save failed with the sentence; a failed save is also logged, and
    // the store writes the chat whole at the next save.
    void saved(const std::vector<pelto::ConversationPtr> &conversations);
    void failed(const QString &error);
    void idle();
    void writeEnded();

private:
    QCoro::Task<void> drain();

    ConversationStore &store_;
    std::optional<std::vector<ConversationPtr>> waiting_;
    MissingChats missing_ = MissingChats::remove;
    bool running_ = false;
};

}  // namespace pelto
