/*
 * Flags a host widget with a dynamic property and finds the flag again by walking up the parents
 * from the widget asking.
 */
#include "app/home/inspector_scope.h"

#include <QVariant>
#include <QWidget>

namespace pelto {

namespace {
constexpr char kProperty[] = "peltoInspectorScope";
}

void InspectorScope::mark(QWidget *host, bool hosted) { host->setProperty(kProperty, hosted); }

bool InspectorScope::of(const QWidget *context) {
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        const QVariant mark = widget->property(kProperty);
        // The nearest mark decides, even a false one, so an unmarked host ends the search.
        if (mark.isValid())
            return mark.toBool();
    }
    return false;
}

int panelHeaderHeight(const QWidget *context, int regular) { return InspectorScope::of(context) ? 44 : regular; }

}  // namespace pelto
