#pragma once
// The progress of a running chat's to-do list on its row: "2/5", with tabular figures so the count
// does not jitter as it climbs.

#include <QRect>

#include "features/chat/ui/sidebar/listed_chat_state.h"

class QPainter;

namespace pelto {

class TodoCount {
public:
    static QString text(const SidebarTodoProgress &progress);
    static int width(const SidebarTodoProgress &progress);
    // Left-aligned and vertically centred in `box`.
    static void paint(QPainter &painter, const QRect &box, const SidebarTodoProgress &progress);
};

}  // namespace pelto
