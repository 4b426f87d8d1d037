#pragma once
// Source-like text for the diff benchmarks, and writing it where the peer program can read it.

#include <QFile>
#include <QString>
#include <random>

namespace bench_support {

// Code-like lines: mostly unique statements, with braces, blank lines and returns repeated
// throughout as in real sources.
inline QString codeLine(std::mt19937 &random) {
    switch (random() % 8) {
    case 0:
        return QStringLiteral("}");
    case 1:
        return QString();
    case 2:
        return QStringLiteral("    return result;");
    default:
        return QStringLiteral("    int v%1 = compute(v%2, %3);").arg(random()).arg(random() % 1000).arg(random() % 97);
    }
}

inline void writeText(const QString &path, const QString &text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

}  // namespace bench_support
