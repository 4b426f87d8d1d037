#pragma once
// One planned change of one file: what the file tools, patches included, and the mapping of outside
// agents' edits hand to review, writing and restoring. A plain value.

#include <QString>
#include <optional>

namespace pelto::tools {

struct FileChange {
    QString path;                       // absolute
    std::optional<QString> oldContent;  // the text before; none when the file does not exist yet
    QString content;                    // the text after; empty for a deletion
    bool deleted = false;
    std::optional<QString> movedFrom;  // on the destination of a move: the source path
    bool operator==(const FileChange &) const = default;
};

}  // namespace pelto::tools
