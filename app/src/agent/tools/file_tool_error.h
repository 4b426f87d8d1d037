#pragma once
// The refusal of a file tool: one English sentence addressed to the model. Every file tool turns
// it into the result {"error": sentence}; nothing else about it is shown.

#include "shared/core/app_error.h"

namespace pelto::tools {

class FileToolError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto::tools
