#pragma once
// Jupyter notebooks as the model sees and changes them: numbered cells with their outputs instead
// of raw JSON, and edits of one cell at a time. A notebook is written back with the indentation and
// line endings it came with, so an edit changes only the lines of the cell it touches.

#include "shared/core/json.h"

#include <QString>

namespace pelto::tools {

// True when the path ends with ".ipynb" in any letter case.
bool isNotebookPath(const QString &path);

// The readFile result for a notebook's text: path, cells, content and note. Throws FileToolError
// when the text is no notebook.
Json readNotebook(const QString &path, const QString &text);

// The notebook's new text after the cell edit of an editFile input (cell, editMode, cellType,
// newSource). Throws FileToolError with the first fault; a refused edit changes nothing.
QString editNotebook(const QString &text, const Json &input, const QString &path);

}  // namespace pelto::tools
