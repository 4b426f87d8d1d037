/*
 * Writes lists in one coroutine that takes the waiting list, saves it and looks for another before
 * it stops. Callers leave their list in `waiting_`, and `running_` tells them whether to start
 * that coroutine. Its signals wake whoever awaits a write or the end.
 */
#include "features/chat/conversation_save_queue.h"

#include <qcoro/qcorosignal.h>

#include "shared/core/app_error.h"
#include "shared/core/app_log.h"

namespace pelto {

ConversationSaveQueue::ConversationSaveQueue(ConversationStore &store, QObject *parent)
    : QObject(parent), store_(store) {}

void ConversationSaveQueue::save(std::vector<ConversationPtr> conversations, MissingChats missing) {
    waiting_ = std::move(conversations);
    missing_ = missing;
    if (running_)
        return;
    // Set first, as `drain` runs at once up to its first suspension.
    running_ = true;
    // Runs on its own; `running_` and the `idle` signal tell when it is over.
    QCoro::Task<void> draining = drain();
}

QCoro::Task<void> ConversationSaveQueue::drain() {
    while (waiting_) {
        std::vector<ConversationPtr> next = std::move(*waiting_);
        // A moved-from optional still holds a value; without this the loop would save an emptied
        // list.
        waiting_.reset();
        std::optional<QString> error;
        try {
            QCoro::Task<void> saving = store_.save(next, missing_);
            co_await saving;
        } catch (const AppError &failure) {
            error = failure.message();
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        if (error) {
            appLog(QStringLiteral("Failed to save conversations: ") + *error);
            emit failed(*error);
        } else {
            emit saved(next);
        }
        // A slot may call `save` here: `running_` still holds, so the loop takes that list.
        emit writeEnded();
    }
    running_ = false;
    emit idle();
}

QCoro::Task<void> ConversationSaveQueue::settled() {
    // Checked again after `idle`, as another slot may have started a save.
    while (running_) {
        auto waiting = qCoro(this, &ConversationSaveQueue::idle);
        co_await waiting;
    }
}

QCoro::Task<void> ConversationSaveQueue::currentWrite() {
    if (!running_)
        co_return;
    auto ending = qCoro(this, &ConversationSaveQueue::writeEnded);
    co_await ending;
}

}  // namespace pelto
