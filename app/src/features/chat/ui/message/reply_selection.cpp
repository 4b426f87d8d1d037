#include "features/chat/ui/message/reply_selection.h"

#include <optional>

namespace pelto {

QString joinSelectedPieces(const std::vector<SelectedPiece> &pieces) {
    QString joined;
    std::optional<QRectF> earlier;
    for (const SelectedPiece &piece : pieces) {
        if (piece.text.isEmpty())
            continue;
        // Within a pixel counts as below: pieces laid out edge to edge may overlap by rounding.
        if (earlier && piece.rect.top() >= earlier->bottom() - 1)
            joined += u'\n';
        joined += piece.text;
        earlier = piece.rect;
    }
    return joined;
}

}  // namespace pelto
