#pragma once
// Notes the user adds to the project's instruction file from the composer ("# note"): one Markdown
// list item at the end of AGENTS.md (or the CLAUDE.md or GEMINI.md the project already has), which
// the next reply reads with the other instructions. The file is only ever appended to, so an editor
// or an agent writing it at the same time never loses its text to a stale rewrite.

#include <QString>
#include <qcoro/qcorotask.h>

namespace pelto {

// "<folder>/<the first of AGENTS.md, CLAUDE.md and GEMINI.md that exists>", else ".../AGENTS.md".
QString projectNoteFile(const QString &folder);

// Appends "- <note on one line>\n" (after a line break when the file does not end with one) and
// returns the file's name. Throws FileSystemError.
QString addProjectNoteSync(const QString &folder, const QString &note);
QCoro::Task<QString> addProjectNote(QString folder, QString note);

}  // namespace pelto
