#include "shared/widgets/reveal_row.h"

#include <QScrollBar>

namespace pelto {

void revealRow(QScrollBar *scroll, int index, int rowHeight) {
    if (!scroll)
        return;
    // In pixel scrolling the scroll bar's value is the offset and its page step the visible height.
    const int top = index * rowHeight;
    const int bottom = top + rowHeight;
    const int offset = scroll->value();
    const int visible = scroll->pageStep();
    if (top < offset)
        scroll->setValue(top);
    else if (bottom > offset + visible)
        scroll->setValue(bottom - visible);
}

}  // namespace pelto
