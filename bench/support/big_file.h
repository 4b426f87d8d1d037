#pragma once
// A large file for the benchmarks that push output through a terminal: `pattern` repeated to
// `bytes`, written once per program into a temporary folder that lives as long as the program.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace bench_support {

inline QString writeBigFile(const QString &name, const QByteArray &pattern, qint64 bytes) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += pattern;
    block.truncate(1024 * 1024);
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    return path;
}

}  // namespace bench_support
