#pragma once
// A restore of a chat's files that was not started: the chat itself is working, or another running
// chat works on the same files. Nothing was written; the sentence says why.

#include "shared/core/app_error.h"

namespace pelto {

class RestoreRefusedError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto
