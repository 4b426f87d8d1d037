#pragma once
// The texts the model reads about the file and search tools: each tool's description and the
// descriptions of its input properties. They are part of the tools' contract with the model (it
// learns the result shapes and the rules for changes only from them), so they live apart from the
// handlers and are pinned by a golden file.

#include <QString>

namespace pelto::tools {

QString readFileDescription();
QString writeFileDescription();
QString editFileDescription();
QString applyPatchDescription();

QString listDirectoryDescription();
QString globDescription();
QString repoMapDescription();
QString grepDescription();

// The path property shared by the file tools.
inline constexpr char kFilePathDescription[] = "The file's path, absolute or relative to the working directory.";
// The folder and limit properties shared by the search tools.
inline constexpr char kSearchFolderDescription[] =
    "The folder to search, absolute or relative to the working directory; the working directory by default.";
inline constexpr char kSearchLimitDescription[] = "The most results to return, 200 by default and at most 1000.";

}  // namespace pelto::tools
