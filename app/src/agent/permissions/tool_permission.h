#pragma once
// The verdict of a permission check for one tool call: run it, ask the user first (with what the
// model gets when the user says no), refuse it (with what the model gets instead), or send the
// file change it makes through the review.

#include <variant>

#include "shared/core/json.h"

namespace pelto {

struct AllowTool {
    bool operator==(const AllowTool &) const = default;
};

struct AskForTool {
    Json declinedOutput;  // the call's result when the user declines
    bool operator==(const AskForTool &) const = default;
};

struct RefuseTool {
    Json output;  // the call's result
    bool operator==(const RefuseTool &) const = default;
};

struct ReviewFileChange {
    bool operator==(const ReviewFileChange &) const = default;
};

using ToolPermission = std::variant<AllowTool, AskForTool, RefuseTool, ReviewFileChange>;

// {"declined": true, "error": sentence}: the result a refused or declined call gives the model.
inline Json declinedOutput(const QString &error) {
    Json output = Json::object();
    output["declined"] = true;
    output["error"] = error;
    return output;
}

}  // namespace pelto
