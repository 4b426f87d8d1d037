/*
 * Reads a file between two secrecy checks, one on the path as given and one on the real path
 * reported by opening it.
 */
#include "agent/permissions/found_files.h"

#include "agent/permissions/secret_paths.h"
#include "shared/core/file_inside_folder.h"

namespace pelto {

QByteArray readFoundFile(const QString &path, const QString &folder, qint64 largest) {
    if (looksSecret(path))
        throw RefusedFileError(QStringLiteral("read"), path, QStringLiteral("it looks like a secret"));
    QString real;
    // Must precede the second check, because it fills `real`.
    const FileDescriptor file = openFileInside(path, folder, &real);
    if (looksSecret(real))
        throw RefusedFileError(QStringLiteral("read"), path,
                               QStringLiteral("it leads to %1, which looks like a secret").arg(real));
    return readUpTo(file, largest + 1, path);
}

}  // namespace pelto
