#pragma once
// The declarations of a source file (classes, functions, methods, types and the like), found line
// by line with a few regular expressions per language instead of a parser, so one routine serves
// 30 file kinds and never fails on code that does not compile. Comments, Python docstrings and
// statement lines are passed over, and each language has a deepest indent a declaration may have,
// which keeps the insides of function bodies out. The repository map outlines files with it.

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace pelto::tools {

// One declaration line.
struct Symbol {
    int indent = 0;  // leading blanks of the line: 1 per blank, 4 per tab
    int line = 0;    // from 1
    std::optional<QString> name;
    QString signature;  // the trimmed line without a trailing "{" or ":", at most 160 characters
    bool operator==(const Symbol &) const = default;
};

// True when the path's extension (after its last ".", any case) is one whose declarations are known.
bool hasDeclarationPatterns(const QString &path);

// The declarations of `text` in line order; empty for a file kind without patterns. Only the path's
// extension (and whether it is a Python file) matters. Pure; safe on any thread.
std::vector<Symbol> extractSymbols(const QString &path, const QString &text);
// The same for text already in UTF-8, which spares the repository map a conversion per file.
std::vector<Symbol> extractSymbolsFromUtf8(const QString &path, QByteArrayView text);  // valid UTF-8 only

// The declared name of a trimmed declaration line, when one is found.
std::optional<QString> declarationName(const QString &trimmedLine);
// The one-line signature of a trimmed declaration line.
QString declarationSignature(const QString &trimmedLine);

}  // namespace pelto::tools
