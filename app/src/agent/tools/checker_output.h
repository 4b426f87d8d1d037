#pragma once
// Reading what the project's checker programs print into diagnostics, and the built-in JSON
// syntax check. Pure functions of the text, so each format is tested without its program.

#include "agent/tools/diagnostic.h"

#include <QString>

namespace pelto::tools {

// `tsc --pretty false` lines of the file `file` (absolute); paths are relative to `projectFolder`.
std::vector<Diagnostic> tscDiagnostics(const QString &output, const QString &projectFolder, const QString &file);
// `eslint --format json`; none when the output is not a JSON list.
Diagnostics eslintDiagnostics(const QString &output);
// `ruff check --output-format=json`; none when the output is not a JSON list.
Diagnostics ruffDiagnostics(const QString &output);
// `dart analyze --format=machine` lines ("SEVERITY|TYPE|CODE|FILE|LINE|COLUMN|LENGTH|MESSAGE"):
// the errors and warnings; informational lines and lines of another shape are skipped.
std::vector<Diagnostic> dartAnalyzeDiagnostics(const QString &output);
// `gofmt -e -l` standard error: every line that names a line and a column is a syntax error.
std::vector<Diagnostic> gofmtDiagnostics(const QString &errorOutput);
// The "<line>:<column>:<message>" lines of the Python syntax script.
std::vector<Diagnostic> pythonSyntaxDiagnostics(const QString &output);
// The script the interpreter runs with "-I -c" and the file's path: one such line for a syntax
// error, nothing for a file that parses.
QString pythonSyntaxScript();

// Files whose JSON may hold comments and trailing commas by convention (tsconfig, .vscode, ...).
bool allowsComments(const QString &path);
// Strict JSON: an empty list, or one error at the line and column where parsing stopped.
std::vector<Diagnostic> jsonTextDiagnostics(const QString &text);

}  // namespace pelto::tools
