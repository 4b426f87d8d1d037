#pragma once
// One run of an outside program with pipes on its three standard streams, watched from the event
// loop so the calling thread never waits on it. Arguments, folder and environment are bytes, so
// file names that are not UTF-8 reach the program unchanged. The program runs in a process group
// of its own: at its time limit the whole group gets the terminate signal, then the kill signal
// after a short grace period, so helpers it started (a shell, ssh, a hook) cannot outlive it.
// Output beyond a size limit ends the run as well.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto {

struct ChildProcessRequest {
    QByteArray program;  // a path; not looked up on a search path
    QList<QByteArray> arguments;
    QByteArray folder;                // the working folder; empty: the caller's
    QList<QByteArray> environment;    // "NAME=value" entries, the whole environment
    std::optional<QByteArray> input;  // written to standard input, which is then closed
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds grace{2000};         // between the terminate and the kill signal
    qsizetype outputLimit = qsizetype(256) << 20;  // standard output and error together
    // After the program exits, how long to wait for its output streams to end: a helper it started
    // may still hold them and be writing. Zero reads only what the pipes hold at the exit.
    std::chrono::milliseconds outputEndWait{0};
    // When set, output is handed over here as it arrives instead of being gathered in the outcome,
    // so a caller that keeps only part of it needs no memory for the rest; the output limit does
    // not apply then. `errorStream` tells standard error from standard output.
    std::function<void(QByteArrayView chunk, bool errorStream)> onOutput;
};

struct ChildProcessOutcome {
    enum class Ending { exited, failedToStart, timedOut, outputTooLarge };
    Ending ending = Ending::exited;
    int exitCode = -1;   // exited: the exit code, or 128 + the signal that ended it
    int signal = 0;      // exited: the signal that ended it, else 0
    int startError = 0;  // failedToStart: the errno of the failed start
    QByteArray output;
    QByteArray errorOutput;
};

class ChildProcess : public QObject {
    Q_OBJECT
public:
    explicit ChildProcess(ChildProcessRequest request);
    // A run still going is killed with its group; it is reaped off this thread.
    ~ChildProcess() override;

    // Starts the program; `finished` follows later from the event loop, never from inside start().
    void start();
    bool isFinished() const;
    // The program's process id while it is started and not yet reaped, else -1: for ending a whole
    // process tree, which may have left the program's group.
    qint64 processId() const;
    ChildProcessOutcome takeOutcome();

signals:
    void finished();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs the request to its end.
QCoro::Task<ChildProcessOutcome> runChildProcess(ChildProcessRequest request);

}  // namespace pelto
