#pragma once
// The chat screen's error when the saved chat list could not be read at start.

#include "shared/core/app_error.h"

namespace pelto {

class ConversationsLoadError : public AppError {
public:
    explicit ConversationsLoadError(QString cause) : AppError(cause), cause_(std::move(cause)) {}
    // The failure of the read, as its sentence.
    const QString &cause() const { return cause_; }

private:
    QString cause_;
};

}  // namespace pelto
