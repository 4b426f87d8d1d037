#pragma once
// How much the model reasons before it answers.

#include <QString>

#include "shared/core/json.h"

namespace pelto {

enum class ThinkingLevel { off, low, medium, high, xhigh, max };

QString thinkingLevelName(ThinkingLevel level);
Json thinkingLevelToJson(ThinkingLevel level);
// The member named exactly by a JSON text; anything else is `medium`, the default.
ThinkingLevel thinkingLevelFromJson(const Json &json);

}  // namespace pelto
