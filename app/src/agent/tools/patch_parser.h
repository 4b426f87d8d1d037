#pragma once
// The parser of the applyPatch text, the line-oriented format in which the model adds, changes,
// deletes and moves several files in one step:
//
//   *** Begin Patch
//   *** Add File: <path>        then lines that start with "+"
//   *** Delete File: <path>
//   *** Update File: <path>     optionally "*** Move to: <path>", then hunks: "@@ [anchor line]" and
//                               lines that start with " ", "-" or "+", a hunk optionally closed by
//                               "*** End of File"
//   *** End Patch
//
// A Markdown fence or a here-document around the patch is removed first. Every refusal is a
// FileToolError whose sentence names the patch line (the opening line is line 1).

#include "agent/tools/hunk_seeker.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace pelto::tools {

// Paths are as the patch writes them, trimmed, not yet resolved; `line` is the marker's line.
struct AddOp {
    QString path;
    int line = 0;
    QString content;  // the added lines, each ended by "\n"; empty for a section without lines
    bool operator==(const AddOp &) const = default;
};

struct DeleteOp {
    QString path;
    int line = 0;
    bool operator==(const DeleteOp &) const = default;
};

struct UpdateOp {
    QString path;
    int line = 0;
    std::optional<QString> moveTo;
    std::vector<PatchChunk> chunks;  // in patch order, none empty
    bool operator==(const UpdateOp &) const = default;
};

using PatchOp = std::variant<AddOp, DeleteOp, UpdateOp>;

// The operations of a patch text in patch order; throws FileToolError on the first fault.
std::vector<PatchOp> parsePatch(const QString &text);

// The input trimmed, without one wrapping Markdown fence or here-document when it has one.
QString unwrapPatch(const QString &raw);

}  // namespace pelto::tools
