#pragma once

#include "shared/core/app_error.h"

namespace pelto {

// The app's preferences store cannot be made, such as when there is no data folder to keep it in.
class PreferencesError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto
