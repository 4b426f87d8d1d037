#pragma once
// Finds, in the inline content of one block, what the parser's own syntaxes take and which runs of
// emphasis characters are judged with a stand-in neighbour, the way a parser that tries those syntaxes
// first at each position would: stepping over escapes, code spans, autolinks and raw HTML as md4c
// reads them. The results are edits of the original text for md4c to read instead.

#include <map>
#include <vector>

#include "shared/markdown/markdown_layout.h"
#include "shared/markdown/markdown_source.h"
#include "shared/markdown/markdown_syntax.h"

namespace pelto {

class InlineStandIns {
public:
    InlineStandIns(const QString &original, const MarkdownSyntaxes &syntaxes);

    void scan(const InlineContent &content);

    // The edits of every block scanned so far.
    std::vector<SourceEdit> edits() const;
    // The elements the syntaxes made, by the original range they replace.
    struct Atom {
        qsizetype start = 0;
        qsizetype end = 0;
        MarkdownNode node;
    };
    const std::vector<Atom> &atoms() const { return atoms_; }

    // A character reference md4c reads as punctuation beside an emphasis run; it stands for nothing.
    static QString neutralCharacter() { return QStringLiteral("&#8203;"); }

private:
    void insert(qsizetype at, const QString &text);

    const QString &original_;
    const MarkdownSyntaxes &syntaxes_;
    std::map<qsizetype, QString> insertions_;
    std::vector<SourceEdit> replacements_;
    std::vector<Atom> atoms_;
};

}  // namespace pelto
