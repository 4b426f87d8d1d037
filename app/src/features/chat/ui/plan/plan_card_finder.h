#pragma once
// For tests: a planning card in a transcript row, inside the reply's pieces, and where it sits.

#include <QPoint>

#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/transcript/element_column.h"

namespace pelto::plan_testing {

// The first part of type `Card` in `column` or in a reply's pieces within it; `origin` becomes its
// top left in the coordinates `column` starts at `at` in.
template <typename Card>
Card *findCard(const ElementColumn &column, QPoint at, QPoint *origin = nullptr) {
    for (std::size_t part = 0; part < column.count(); ++part) {
        const QPoint partAt = at + QPoint(column.indentOf(part), column.topOf(part));
        if (auto *found = dynamic_cast<Card *>(column.at(part))) {
            if (origin)
                *origin = partAt;
            return found;
        }
        if (auto *reply = dynamic_cast<ModelMessage *>(column.at(part)))
            if (Card *found = findCard<Card>(reply->column(), partAt, origin))
                return found;
    }
    return nullptr;
}

}  // namespace pelto::plan_testing
