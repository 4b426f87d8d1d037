#pragma once
// The text of a selection that runs through several pieces of a reply (paragraphs, list items,
// table cells, code, formulas). Pieces that stand below one another are joined with one line break;
// pieces side by side on one line join with none, so a word and the formula after it stay together.

#include <QRectF>
#include <QString>
#include <vector>

namespace pelto {

struct SelectedPiece {
    QRectF rect;   // where the piece stands, in one coordinate system for all pieces
    QString text;  // its selected text; empty when nothing of it is selected
};

// The pieces in reading order; empty when none has selected text.
QString joinSelectedPieces(const std::vector<SelectedPiece> &pieces);

}  // namespace pelto
