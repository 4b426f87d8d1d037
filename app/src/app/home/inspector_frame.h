#pragma once
// The inspector's content: with more than three panels on offer, the tab bar and a divider over
// the panel, which then sits in an InspectorScope; with three or fewer the panel shows its own
// header and close button. Neither leaves room for the window's buttons.

#include <QWidget>
#include <functional>
#include <vector>

#include "app/home/inspector_items.h"

namespace pelto {

class InspectorBar;

class InspectorFrame : public QWidget {
    Q_OBJECT
public:
    InspectorFrame(std::vector<PanelItem> items, QWidget *child, std::function<void()> onClose,
                   QWidget *parent = nullptr);

    InspectorBar *bar() const { return bar_; }
    QWidget *child() const { return child_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InspectorBar *bar_ = nullptr;
    QWidget *child_;
};

}  // namespace pelto
