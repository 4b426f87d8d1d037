/*
 * Keeps the mark as a dynamic property on the widget itself and finds it by walking up the
 * parents.
 */
#include "shared/widgets/window_buttons_scope.h"

#include <QVariant>
#include <QWidget>

namespace pelto {

namespace {
constexpr const char *kProperty = "windowButtonsApply";
}

void WindowButtonsScope::set(QWidget *scope, bool applies) { scope->setProperty(kProperty, applies); }

bool WindowButtonsScope::applies(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        const QVariant flag = w->property(kProperty);
        // An unset property reads as an invalid QVariant, which tells "no mark" from a stored
        // false.
        if (flag.isValid())
            return flag.toBool();
    }
    return true;
}

}  // namespace pelto
