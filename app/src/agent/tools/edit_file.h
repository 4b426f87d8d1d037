#pragma once
// The text replacements of editFile: reading the edits of a call and applying them, in order and
// all or none, to a file's text in memory. Strict first: the old text must occur, once unless every
// occurrence is to change; only when it does not occur at all is a loose match tried. Refusals are
// FileToolError sentences for the model; nothing here touches the disk.

#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto::tools {

struct Edit {
    QString oldString;
    QString newString;
    bool replaceAll = false;
    QString label;  // "" for a call with one edit, else "Edit <k>: " before each sentence about it
    bool operator==(const Edit &) const = default;
};

// The validated edits of an editFile input: its own oldString/newString/replaceAll, or its list
// `edits`, not both.
std::vector<Edit> editsIn(const Json &input);

// The text after one edit. `before` is the text before the first edit of the call, from the second
// edit on, so a refusal can say that an earlier edit removed what this one looks for.
QString applyEdit(const QString &text, const Edit &edit, const std::optional<QString> &before, const QString &path);

// The text after all edits, each applied to what the ones before left; the first refusal is thrown.
QString applyEdits(const QString &text, const std::vector<Edit> &edits, const QString &path);

}  // namespace pelto::tools
