#pragma once
// The chat screen's error after a save of the chat list failed; it stays until a save succeeds.

#include "shared/core/app_error.h"

namespace pelto {

class ConversationsSaveError : public AppError {
public:
    explicit ConversationsSaveError(QString cause) : AppError(cause), cause_(std::move(cause)) {}
    // The failure of the save, as its sentence.
    const QString &cause() const { return cause_; }

private:
    QString cause_;
};

}  // namespace pelto
