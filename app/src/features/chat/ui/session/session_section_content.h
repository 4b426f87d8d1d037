#pragma once
// What a section builder hands the panel: the summary for the end of the card's header and the
// card's rows, top to bottom. The panel puts them into the card, which then owns them.

#include <QList>
#include <QWidget>

namespace pelto {

struct SessionSectionContent {
    QWidget *trailing = nullptr;
    QList<QWidget *> body;
};

}  // namespace pelto
