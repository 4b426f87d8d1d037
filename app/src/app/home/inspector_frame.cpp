/*
 * Stacks the inspector's content in one column without gaps: an optional tab bar with a hairline
 * below it, then the panel, which takes the remaining height. The constructor decides once, from
 * the number of items, whether there is a bar, and marks the panel's scope to match.
 */
#include "app/home/inspector_frame.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/home/inspector_bar.h"
#include "app/home/inspector_scope.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/window_buttons_scope.h"

namespace pelto {

namespace {

class BarDivider : public QWidget {
public:
    explicit BarDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), AppTheme::current().interaction().divider);
    }
};

}  // namespace

InspectorFrame::InspectorFrame(std::vector<PanelItem> items, QWidget *child, std::function<void()> onClose,
                               QWidget *parent)
    : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("InspectorFrame"));
    WindowButtonsScope::set(this, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Kept in a variable because the items are moved into the bar before the scope is marked;
    // their size could not be relied on by then.
    const bool tabbed = items.size() > 3;
    if (tabbed) {
        bar_ = new InspectorBar(std::move(items), std::move(onClose), this);
        column->addWidget(bar_);
        column->addWidget(new BarDivider(this));
    }
    InspectorScope::mark(child, tabbed);
    child->setParent(this);
    column->addWidget(child, 1);
}

void InspectorFrame::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), AppTheme::current().scheme().surface);
}

}  // namespace pelto
