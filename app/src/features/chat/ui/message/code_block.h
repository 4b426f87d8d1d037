#pragma once
// The rules of a reply's code block that need no view: when long code is shown collapsed and how much
// of it, the file name suggested when the code is saved, and the page "Preview in the browser" opens.

#include <QString>
#include <optional>

namespace pelto {

// 0 for the empty text, else the number of "\n" plus 1.
int codeLineCount(const QString &code);

// The first 30 lines, when the code has at least 60 line breaks and something follows the 60th;
// none for shorter code, which is always shown whole.
std::optional<QString> collapsedCode(const QString &code);

// "Dockerfile" or "Makefile" for those languages, else "snippet." and the language's usual extension
// ("txt" when there is none or the language is unknown).
QString codeFileName(const QString &language);

// The page that previews the code in a browser: HTML as it is, SVG (also XML that is an SVG) and
// mermaid wrapped in a page of their own; none for any other language.
std::optional<QString> codePreviewHtml(const QString &code, const QString &language);

}  // namespace pelto
