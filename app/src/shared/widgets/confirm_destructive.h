#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace pelto {

// Asks before a destructive action: "Cancel" and a filled button with the action's label in the
// error colour. Completes with true only when the action's button was pressed.
QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString actionLabel,
                                     bool focusCancel = false);

}  // namespace pelto
