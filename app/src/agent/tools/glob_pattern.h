#pragma once
// The glob dialect of the search tools: "*" within one folder, "**" across folders, "?", character
// sets in brackets and alternatives in braces. A pattern becomes an anchored regular expression
// once, and a matcher then tests project-relative paths with it: the whole path when the pattern
// names folders, else only the file name, so "*.cpp" finds files of that kind in every folder.

#include <QString>
#include <QStringView>
#include <functional>

namespace pelto::tools {

// Tests one project-relative, "/"-separated path.
using GlobMatcher = std::function<bool(QStringView relativePath)>;

// The anchored expression of `pattern`; throws FileToolError with a sentence for the model when the
// pattern has an unclosed brace or does not compile.
QString globRegExp(const QString &pattern);

// The matcher of `pattern` (trimmed, one leading "./" removed); throws what globRegExp throws.
GlobMatcher globMatcher(const QString &pattern);

}  // namespace pelto::tools
