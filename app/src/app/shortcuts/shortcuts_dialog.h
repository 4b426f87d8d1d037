#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pelto {

// Opens the dialog that lists the app's shortcuts, then the editor's and the message box's keys;
// completes when it closes.
QCoro::Task<void> showShortcutsDialog(QWidget *context);

}  // namespace pelto
