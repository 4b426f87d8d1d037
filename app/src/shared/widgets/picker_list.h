#pragma once
// The list of a small dialog that picks one of its rows (the chats that need the user, the messages
// sent before, the stashed prompts): set up and its rows' backdrops painted alike in each.

#include <QRect>

class QListView;
class QPainter;
class QStyleOptionViewItem;

namespace pelto {

// No frame, rows of one height with the pointer tracked for hover, no sideways scrolling, and no
// background of its own over the dialog's card.
void setUpPickerList(QListView &list);
// Paints the row's rounded backdrop while it is selected or under the pointer, on an antialiased
// painter, and answers the row inside its margins, where its content goes.
QRect paintPickerRowBackdrop(QPainter &painter, const QStyleOptionViewItem &option);

}  // namespace pelto
