#pragma once
// The work of one repository map, run in a background worker: reads the source files, finds their
// declarations and writes the outline. When the whole outline is longer than the budget, the
// declarations are ranked: a name many files use and few declare counts most, distinctive
// (camel-case or snake-case) names more than short common ones, and the task's focus words lift
// the files that use, define or are named after them. A kept declaration brings the declarations
// that enclose it, and a file with declarations left out says how many.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "agent/tools/search_scope.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::tools {

inline constexpr qint64 kLargestMappedFile = 512 * 1024;

struct RepoMapJobResult {
    QString map;           // the outline; empty when no file has declarations
    qsizetype mapped = 0;  // files read as text
    qsizetype shown = 0;   // files in the outline
    qsizetype withSymbols = 0;
    bool truncated = false;  // declarations were left out
};

struct RepoMapJob {
    std::vector<FilePair> files;  // in path order
    int budget = 12000;           // characters of the outline
    QStringList focusWords;
    // The canonical folder mapped: a link that leads out of it is not read. Empty: no such test.
    QByteArray confinedTo;
    // The files the user keeps from the agent, asked again about the real path of a linked file.
    std::optional<ExclusionTest> keptOut;

    // Runs on the calling thread; returns what it has (possibly nothing) once `stop` is requested.
    RepoMapJobResult run(const StopToken &stop) const;
};

}  // namespace pelto::tools
