/*
 * Writes a code block's text to disk, either to the user's chosen path or as a page in a fresh
 * temporary folder.
 */
#include "features/chat/ui/message/code_block_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "shared/core/atomic_write.h"

namespace pelto {

QCoro::Task<void> saveCodeToFile(QString path, QString code) {
    // Empty code is therefore saved as a single line break.
    if (!code.endsWith(u'\n'))
        code += u'\n';
    auto awaited = writeStringAtomically(std::move(path), std::move(code));
    co_await awaited;
}

QString writePreviewPage(const QString &page) {
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("pelto-preview-XXXXXX")));
    if (!folder.isValid())
        throw std::runtime_error(folder.errorString().toStdString());
    // Without this the folder would be deleted with its page when the function returns.
    folder.setAutoRemove(false);
    const QString path = folder.filePath(QStringLiteral("index.html"));
    QFile file(path);
    // The flush brings out errors of buffered data while they can still be thrown.
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
    return path;
}

}  // namespace pelto
