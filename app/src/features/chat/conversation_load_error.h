#pragma once
// The chat screen's error when one chat's messages could not be read from its file.

#include "shared/core/app_error.h"

namespace pelto {

class ConversationLoadError : public AppError {
public:
    explicit ConversationLoadError(QString cause) : AppError(cause), cause_(std::move(cause)) {}
    // The failure of the read, as its sentence.
    const QString &cause() const { return cause_; }

private:
    QString cause_;
};

}  // namespace pelto
