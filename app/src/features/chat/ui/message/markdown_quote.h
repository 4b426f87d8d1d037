#pragma once
// Text selected in the transcript goes into the composer as a markdown quote: every line prefixed with
// "> ", on lines of its own with one blank line before and after, so the user can type the answer
// right below it.

#include <QString>

namespace pelto {

// The text as quote lines: "\r\n" read as "\n", blank lines at both ends dropped, trailing white space
// of each line dropped (leading white space stays), a blank line as ">" alone. Blank text gives "".
QString markdownQuote(const QString &text);

// The composer's text with its selection, as the text editor holds it; -1 when there is no selection.
struct QuotedText {
    QString text;
    qsizetype selectionStart = -1;
    qsizetype selectionEnd = -1;

    friend bool operator==(const QuotedText &, const QuotedText &) = default;
};

// `value` with `quote` in place of its selection (at the end when there is none), on a line of its own
// after one blank line and followed by one; the caret (an empty selection) lands after the quote.
QuotedText insertQuote(const QuotedText &value, const QString &quote);

}  // namespace pelto
