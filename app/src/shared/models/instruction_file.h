#pragma once
// One instruction file (or a group of rule files) as the model sees it: the trimmed contents and
// the name it is shown under. A name beginning with "~/" marks the user's own file; any other name
// is the project's. The system prompt, the nested instructions that file reads bring in and the
// conversation's memory of what was shown all carry this record.

#include <QString>

namespace pelto {

struct InstructionFile {
    QString contents;  // trimmed, never empty
    QString fileName;

    bool isUsers() const { return fileName.startsWith(QStringLiteral("~/")); }
    bool operator==(const InstructionFile &) const = default;
};

}  // namespace pelto
