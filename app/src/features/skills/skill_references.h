#pragma once
// Reading in the files a command names with "@path": the command then carries their contents in its
// prompt. References resolve against the chat's project folder, never against the command's own
// folder, and files that look secret or lie outside the project (through ".." or a link) are left
// out, since a command file shared in a repository must not be able to send the user's keys.

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/models/skill.h"

namespace pelto {

// Files larger than this are left out rather than cut, so the model never sees half a file.
constexpr qint64 largestReferencedFile = 102400;

// The skill with `referencedFiles` filled from its references; the skill itself when none was read.
Skill withReferencedFilesSync(const Skill &skill, const QString &projectFolder);
QCoro::Task<Skill> withReferencedFiles(Skill skill, QString projectFolder);

}  // namespace pelto
