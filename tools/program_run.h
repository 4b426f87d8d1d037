#pragma once
// Runs a program to its end for a test of pelto-tools and gives what it printed, so that the tests
// can set pelto-tools beside the real programs it stands in for.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace pelto::tools_program::testing {

struct Ran {
    int exitCode = -1;  // -1: did not finish within a minute, or crashed
    QByteArray out;
    QByteArray err;
};

inline Ran runProgram(const QString &program, const QStringList &arguments, const QString &folder = QString()) {
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QString peltoToolsProgram() { return QCoreApplication::applicationDirPath() + "/pelto-tools"; }

}  // namespace pelto::tools_program::testing
