#pragma once
// The files a code block writes: the code saved where the user chose, and the page previewed in the
// browser.

#include <QString>
#include <qcoro/qcorotask.h>

namespace pelto {

// Writes the code as UTF-8 with one final line break, through a temporary file renamed over the
// target, so a failed write (a full disk, a lost connection) never leaves the chosen file half
// written. Throws FileSystemError.
QCoro::Task<void> saveCodeToFile(QString path, QString code);

// Writes the page as "index.html" in a new folder "pelto-preview-…" in the system's temporary
// folder, which is never removed (the browser may read it at any time); gives the page's path.
// Throws std::runtime_error with a sentence when the folder or file cannot be written.
QString writePreviewPage(const QString &page);

}  // namespace pelto
