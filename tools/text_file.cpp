#include "text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "shared/core/app_error.h"

namespace pelto::tools_program {

namespace {

// Larger files are not what the probes are for; the bound keeps a mistaken argument cheap.
constexpr qint64 largestFile = 64 * 1024 * 1024;

}  // namespace

QString readTextFile(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw AppError(path + QStringLiteral(" is a directory."));
    if (!info.exists())
        throw AppError(path + QStringLiteral(" doesn't exist."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(largestFile + 1);
    if (bytes.size() > largestFile)
        throw AppError(path + QStringLiteral(" is larger than 64 MiB."));
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    if (bytes.contains('\0'))
        throw AppError(path + QStringLiteral(" looks like a binary file."));
    // A byte-order mark stays: a patch's first line must match it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw AppError(path + QStringLiteral(" isn't UTF-8 text."));
    return text;
}

}  // namespace pelto::tools_program
