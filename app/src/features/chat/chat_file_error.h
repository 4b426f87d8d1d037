#pragma once
// A chat file that holds no readable chat: no whole record at all, or changes before any.

#include "shared/core/app_error.h"

namespace pelto {

class ChatFileError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto
