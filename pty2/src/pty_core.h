#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

namespace pelto::pty2 {

// What a worker thread does with a pseudo-terminal. A worker is a value copied into each thread;
// only the reader's copy is freed, which closes its own descriptor.
class PtyCoreWorker {
public:
    virtual ~PtyCoreWorker() = default;
    // The next bytes of output, valid until the next call; an empty view when none came within
    // `waitMs` milliseconds (-1: no limit); nothing at the end of the output.
    virtual std::optional<QByteArrayView> read(int waitMs) = 0;
    // Blocks until the program's end is known; -1 when it cannot be learnt.
    virtual int exitCodeBlocking() = 0;
    virtual void free() = 0;
};

// A started program on a pseudo-terminal, as the owner's thread uses it.
class PtyCore {
public:
    virtual ~PtyCore() = default;
    // Queues `bytes` for the program's input; never waits for the program to read them.
    virtual void write(QByteArray bytes) = 0;
    // Drops the queued input and anything written later: the program has ended or is no longer
    // to be talked to.
    virtual void closeInput() = 0;
    virtual void resize(int columns, int rows) = 0;
    // Whether the signal reached the program.
    virtual bool kill(int signal) = 0;
    // A fresh copy of the worker value for a worker thread.
    virtual std::unique_ptr<PtyCoreWorker> worker() const = 0;
    virtual void onReaderClosed() = 0;
};

}  // namespace pelto::pty2
