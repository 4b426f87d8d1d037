/*
 * Builds a row of checkable buttons and keeps the one at current_ checked. Clicks and keys both go
 * through select(), which lets setCurrent() update the buttons and then emits currentChanged if
 * the index differs. Calling setCurrent() directly emits nothing. Without labels, current_ stays
 * -1.
 */
#include "shared/widgets/segmented_buttons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace pelto {

SegmentedButtons::SegmentedButtons(const QStringList &labels, int current, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new QPushButton(labels[i], this);
        // The style sheet draws the group's outer corners on the ends and shared sides between.
        segment->setProperty("segment", i == 0 ? "first" : (i == labels.size() - 1 ? "last" : "middle"));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->installEventFilter(this);
        // A click on the checked segment unchecks it before this runs; setCurrent() checks it
        // again, and no change is emitted.
        connect(segment, &QPushButton::clicked, this, [this, i] { select(i, false); });
        row->addWidget(segment);
        segments_ << segment;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCurrent(current);
}

void SegmentedButtons::setCurrent(int index) {
    if (segments_.isEmpty())
        return;
    // An index out of range picks the nearest end: 7 among three segments becomes 2.
    current_ = std::clamp(index, 0, int(segments_.size()) - 1);
    for (int i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(i == current_);
        // Only the selected segment is a Tab stop; the others are reached with the arrow keys.
        segments_[i]->setFocusPolicy(i == current_ ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void SegmentedButtons::select(int index, bool byKey) {
    const int before = current_;
    setCurrent(index);
    // Arrow keys have to take the focus along, or it would stay on a segment that is no longer the
    // Tab stop.
    if (byKey)
        segments_[current_]->setFocus(Qt::TabFocusReason);
    if (current_ != before)
        emit currentChanged(current_);
}

bool SegmentedButtons::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Left and Right follow what is seen, so they swap when the row is laid out from right to
    // left; Up and Down do not.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int target = current_;
    switch (key->key()) {
    case Qt::Key_Left:
        target += rightToLeft ? 1 : -1;
        break;
    case Qt::Key_Right:
        target += rightToLeft ? -1 : 1;
        break;
    case Qt::Key_Up:
        --target;
        break;
    case Qt::Key_Down:
        ++target;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = int(segments_.size()) - 1;
        break;
    default:
        // Other keys, such as Space and Tab, go on to the button.
        return false;
    }
    Q_UNUSED(watched);
    // The ends do not wrap: Left on the first segment aims at -1, is held at 0 and emits nothing,
    // yet the key is still consumed.
    select(std::clamp(target, 0, int(segments_.size()) - 1), true);
    return true;
}

}  // namespace pelto
