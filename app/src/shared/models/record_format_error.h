#pragma once
// Failure of reading a stored record: one English sentence that names the key at fault.

#include "shared/core/app_error.h"

namespace pelto {

class RecordFormatError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace pelto
