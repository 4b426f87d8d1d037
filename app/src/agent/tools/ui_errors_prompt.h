#pragma once
// The note that tells the model which errors its generated interfaces ran into while the user saw
// them, sent in front of the user's next message so the model can mend the surface.

#include <QString>
#include <vector>

#include "shared/core/json.h"

namespace pelto::tools {

// Each error message as compact JSON, in the order given.
QString uiErrorsPrompt(const std::vector<Json> &errors);

}  // namespace pelto::tools
