#pragma once
// Tool calls as the tests of the cards build them: a name, an input, and what the call left.

#include <optional>

#include "shared/models/tool_call.h"

namespace pelto::testing_calls {

inline ToolCall callOf(const QString &name, const Json &input, std::optional<Json> output = std::nullopt,
                       std::optional<QString> diff = std::nullopt) {
    ToolCall call;
    call.request = Json{{"toolRequest", Json{{"ref", "r1"}, {"name", name}, {"input", input}}}};
    call.output = std::move(output);
    call.diff = std::move(diff);
    return call;
}

}  // namespace pelto::testing_calls
