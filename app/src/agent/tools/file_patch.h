#pragma once
// Planning of the applyPatch tool: turns a patch into the file changes it would make, all or
// nothing. It reads every file concerned, applies every hunk in memory and refuses the whole patch
// with one sentence for the model when anything is wrong; it writes nothing. The file system is
// asked only through PatchFiles, so planning itself is a pure function of the patch and those
// answers, and the caller decides where and when the files are read.

#include "agent/tools/file_change.h"
#include "shared/core/json.h"

#include <QSet>
#include <QString>
#include <vector>

namespace pelto::tools {

// What planning asks of the file system. The answers must hold still while one plan is made.
class PatchFiles {
public:
    enum class Kind { missing, file, folder };

    virtual ~PatchFiles() = default;
    // The absolute, normalised form of a path as the patch writes it (relative to the chat's
    // working folder).
    virtual QString resolve(const QString &path) const = 0;
    virtual Kind kindOf(const QString &resolvedPath) const = 0;
    // The text of a file; throws FileToolError with the reader's sentence when it is not readable
    // UTF-8 text.
    virtual QString readText(const QString &resolvedPath) const = 0;
    // The sentence for a path where nothing exists.
    virtual QString missingFileMessage(const QString &resolvedPath) const = 0;
};

struct PatchPlan {
    // One change per add, delete or plain update, two per move (the source deleted, then the
    // destination created), in patch order.
    std::vector<FileChange> changes;
    // The updated files whose lines the patch changes: each must have been read since it last
    // changed. Added, deleted and merely moved files are not here.
    QSet<QString> editedPaths;
};

// The plan of the tool input {"patch": text}; throws FileToolError with the first fault. Paths that
// differ only in letter case count as the same file, which a patch may name once.
PatchPlan planPatch(const Json &input, const PatchFiles &files);

}  // namespace pelto::tools
