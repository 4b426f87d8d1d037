#pragma once
// The session panel's "Changes" card: the uncommitted changes of the chat's folder, each file with
// its status letter, name, folder and line counts, the sums in the header, and the way to the
// changes panel where they are reviewed and committed. More than six files show the first five and
// a row that leads to the rest.

#include <functional>
#include <vector>

#include "features/chat/ui/session/session_section_content.h"
#include "features/git/git_status.h"

namespace pelto {

struct ChangesInputs {
    std::vector<GitFileChange> files;  // in the status's order
    bool canShowFile = false;
    bool canShowChanges = false;

    bool operator==(const ChangesInputs &) const = default;
};

// The rows shown of `count` files: all up to six, else five.
qsizetype shownFileRows(qsizetype count);
// The path without its base name and the separator before it; empty for a file of the top folder.
QString changeFolderPart(const QString &path);

SessionSectionContent buildChanges(const ChangesInputs &inputs, std::function<void(const QString &path)> showFile,
                                   std::function<void()> showChanges);

}  // namespace pelto
