#pragma once
// What the chat subcommands share: the store over a folder given on the command line, and a way
// to run one of its tasks to its end from a plain function, turning its failure into an AppError
// with the failure's sentence.

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/chat/file_conversation_store.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace detail {

template <typename T>
QCoro::Task<void> driveStoreTask(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error,
                                 QEventLoop &loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

}  // namespace detail

template <typename T>
T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::Task<void> driving = detail::driveStoreTask(task, result, error, loop);
    if (!driving.isReady())
        loop.exec();
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppError &) {
        throw;
    } catch (const std::exception &failure) {
        throw AppError(QString::fromUtf8(failure.what()));
    }
    return std::move(*result);
}

// Saves wrap the void task so that `finish` has a value to carry.
QCoro::Task<bool> saved(FileConversationStore &store, std::vector<ConversationPtr> chats);

// The chats of the store, newest first, as the chat list shows them.
std::vector<ConversationPtr> loadChatList(FileConversationStore &store);

}  // namespace pelto::tools_program
