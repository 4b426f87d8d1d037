#pragma once

class QScrollBar;

namespace pelto {

// Scrolls a list so that the row of `index` (rows of `rowHeight` pixels) is fully in view, with the
// least movement; a row already in view stays where it is. Nothing happens without a scroll bar.
void revealRow(QScrollBar *scroll, int index, int rowHeight);

}  // namespace pelto
