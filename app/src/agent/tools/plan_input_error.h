#pragma once
// Input of a planning tool (a plan, a task list, questions) that says too little to show the user.
// The message is written for the model, which gets it as the tool's error and can call again.

#include "shared/core/app_error.h"

namespace pelto::tools {

class PlanInputError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto::tools
