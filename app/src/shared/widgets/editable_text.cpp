/*
 * Casts the widget to Qt's three text-entry classes in turn and answers from the read-only flag of
 * the first match; null and other widgets give false.
 */
#include "shared/widgets/editable_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pelto {

bool isEditableText(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}

}  // namespace pelto
