#pragma once
// What the benchmarks that generate a repository share: writing a file (with its folders), filling
// it with numbered lines from a seeded generator, and running a program to its end. A failure ends
// the benchmark program at once, since figures measured on a half-made tree would mean nothing.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <random>

namespace bench_support {

inline void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

inline QByteArray someLines(std::mt19937 &random, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(quint32(random())) + '\n';
    return text;
}

// The program's standard output.
inline QByteArray runToEnd(const QString &program, const QStringList &arguments, const QString &folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
               process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

inline void git(const QString &folder, const QStringList &arguments) {
    runToEnd(QStringLiteral("git"), arguments, folder);
}

}  // namespace bench_support
