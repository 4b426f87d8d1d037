#pragma once
// Writing a file so that readers only ever see its whole old or whole new content: the content goes
// to a temporary sibling that is then renamed over the target.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <qcoro/qcorotask.h>

namespace pelto {

// The temporary sibling of `file`: "<file>.<pid>-<8 lower-case hex digits>.tmp", the digits from a
// cryptographically secure random source.
QString temporaryFileFor(const QString &file);

// Recognises the end of a temporary sibling's name, "\.\d+-[0-9a-f]{8}\.tmp$".
const QRegularExpression &temporarySuffix();

// Writes `bytes` to `file` atomically; creates missing parent folders. A file that is replaced keeps
// its permission bits. The data is flushed to the
// disk before the rename and the folder is synced after it, so a finished write survives a power
// cut. Throws FileSystemError; the target then keeps its old content and no temporary is left.
void writeBytesAtomicallySync(const QString &file, const QByteArray &bytes);
void writeStringAtomicallySync(const QString &file, const QString &text);

// The same off the UI thread; the task completes when the content is in place.
QCoro::Task<void> writeBytesAtomically(QString file, QByteArray bytes);
QCoro::Task<void> writeStringAtomically(QString file, QString text);

}  // namespace pelto
