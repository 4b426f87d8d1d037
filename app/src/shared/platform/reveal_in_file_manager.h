#pragma once
// Shows a file or folder selected in the desktop's file manager, through the file-manager service
// that desktops offer on the session bus.

#include <QString>
#include <qcoro/qcorotask.h>

namespace pelto {

class AppLocalizations;

// Completes once the file manager has answered or the call gave up; a desktop without the service,
// or without a session bus, shows nothing and is no error.
QCoro::Task<void> revealInFileManager(const QString &path);

// The menu label of that action.
QString revealInFileManagerLabel(const AppLocalizations &texts);

}  // namespace pelto
