#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "src/pty_core.h"

namespace pelto::pty2 {

class PtyWriter;

// The worker value of a Unix pseudo-terminal: its own duplicate of the master and the address
// of the shared native state. The state outlives every copy (its owner is kept alive by the
// threads that use a copy).
class PtyCoreUnixWorker : public PtyCoreWorker {
public:
    PtyCoreUnixWorker(int fd, void *mainState) : fd_(fd), mainState_(mainState) {}
    PtyCoreUnixWorker(const PtyCoreUnixWorker &other)
        : fd_(other.fd_), mainState_(other.mainState_), closed_(other.closed_) {}
    PtyCoreUnixWorker &operator=(const PtyCoreUnixWorker &) = delete;

    std::optional<QByteArrayView> read(int waitMs) override;
    int exitCodeBlocking() override;
    void free() override;

private:
    enum class Readiness { readable, quiet, ended };
    Readiness waitUntilReadable(int waitMs);

    int fd_;
    void *mainState_;
    bool closed_ = false;
    // Made on first read.
    std::vector<char> buffer_;
};

// A program started on a pseudo-terminal through libtessel. Owns the native state and releases
// it when destroyed. The master is non-blocking: a writer thread feeds the program's input from
// a queue, and the reader waits for output with poll.
class PtyCoreUnix : public PtyCore {
public:
    // Raises PtyError when the program cannot be started, PtyBindingError when the
    // library is missing.
    static std::shared_ptr<PtyCoreUnix> start(const QString &executable, const QStringList &arguments,
                                              const QMap<QString, QString> &environment,
                                              const QString &workingDirectory);
    ~PtyCoreUnix() override;
    PtyCoreUnix(const PtyCoreUnix &) = delete;
    PtyCoreUnix &operator=(const PtyCoreUnix &) = delete;

    void write(QByteArray bytes) override;
    void closeInput() override;
    void resize(int columns, int rows) override;
    bool kill(int signal) override;
    std::unique_ptr<PtyCoreWorker> worker() const override;
    void onReaderClosed() override;

private:
    PtyCoreUnix(void *nativeMem, int workerFd, std::shared_ptr<PtyWriter> writer);

    void *nativeMem_;
    PtyCoreUnixWorker worker_;
    std::shared_ptr<PtyWriter> writer_;
    bool signalled_ = false;
};

}  // namespace pelto::pty2
