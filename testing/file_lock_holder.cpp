#include "testing/file_lock_holder.h"

namespace testing_support {

FileLockHolder::FileLockHolder(const QString &path) {
    // The shell keeps the locked descriptor and waits for its input to end, so closing that input
    // drops the lock without leaving a process behind.
    shell_.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$1\" && flock -n 9 && echo held && read _"),
                  QStringLiteral("sh"), path});
    if (!shell_.waitForStarted(10000))
        return;
    while (shell_.state() == QProcess::Running && !shell_.canReadLine())
        shell_.waitForReadyRead(10000);
    held_ = shell_.readLine() == "held\n";
}

FileLockHolder::~FileLockHolder() {
    shell_.closeWriteChannel();
    if (!shell_.waitForFinished(10000))
        shell_.kill();
    shell_.waitForFinished(10000);
}

bool FileLockHolder::isFree(const QString &path) {
    QProcess probe;
    probe.start(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

}  // namespace testing_support
