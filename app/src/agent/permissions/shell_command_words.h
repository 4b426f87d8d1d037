#pragma once
// The ways the command rules take a shell command line apart. The line is never run through a
// shell: it is cut into segments at the shell's list and pipe operators, and each segment into
// words, either plainly (at white space), with the shell's quoting (where it matters which word a
// file name is), or loosely (quotes, paths and git's global options stripped, so a rule still finds
// a command hidden behind them).

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto::permissions {

// The command with every backslash-newline (or backslash-CR-LF) removed, so a continued line is one
// line.
QString joinContinuedLines(const QString &command);

// The command cut at "&&", "||", ";", "|", "&" and line feeds, left to right. Operators inside quotes
// are cut at too: that only makes more, shorter segments.
QStringList commandSegments(const QString &command);

// The segment's words split at runs of white space, without empty pieces.
QStringList plainWords(const QString &segment);

// The words of `text` (plain words already joined with single spaces) after the shell's quoting, or
// none when quoting makes them impossible to know: an unterminated quote, ANSI-C quoting, or brace
// expansion that would make several words.
std::optional<QStringList> shellWords(const QString &text);

// The command with each "$'...'" string replaced by an ordinary single-quoted string of its decoded
// content, single quotes removed, so that a rule sees the characters the shell would run.
QString decodeAnsiCQuotes(const QString &command);

// The loose words of a command or rule: empty command substitutions, quotes and backslashes removed;
// split at white space, parentheses, braces, "$" and backquotes; each word cut to what follows its
// last "/"; git's global options (and the values of those that take one) dropped after "git".
QStringList ruleWords(const QString &text);

}  // namespace pelto::permissions
