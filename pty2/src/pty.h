#pragma once

#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <csignal>
#include <memory>
#include <optional>

#include "src/pty_core.h"

namespace pelto::pty2 {

class PtyMailbox;

// Write, resize and kill of a running pseudo-terminal, on the owner's thread.
class BasePseudoTerminal : public QObject {
    Q_OBJECT
public:
    // Queues the text, encoded as UTF-8, for the program's input and returns at once: a writer
    // thread hands it over, in order, as fast as the program reads. Once the program has ended
    // or the terminal is closed or killed, queued and later text is dropped.
    void write(const QString &text);
    void resize(int columns, int rows);
    // Accepts SIGTERM, SIGKILL, SIGHUP, SIGINT, SIGUSR1 and SIGUSR2; anything else is sent as
    // SIGTERM. Returns whether the signal reached the program.
    bool kill(int signal = SIGTERM);

protected:
    explicit BasePseudoTerminal(std::shared_ptr<PtyCore> core);
    std::shared_ptr<PtyCore> core_;
};

// A program on a pseudo-terminal with its output as text and its exit code. Three threads serve
// it: a reader that decodes the master's bytes, an exit waiter that blocks until the program has
// ended, and a writer that feeds the program's input. Output is delivered in batches on the
// owner's thread; while the owner does not take it, the reader stops once a few megabytes wait,
// and the program blocks in its writes. Destroying the object closes the master (the program
// sees a hang-up) and drops queued input; the threads keep the native state alive until they
// have finished, and it is released after them.
class BlockingPseudoTerminal : public BasePseudoTerminal {
    Q_OBJECT
public:
    ~BlockingPseudoTerminal() override;

    // The listener of `out` is done: output still arriving is drained and dropped.
    void cancelOut();
    bool isOutClosed() const { return outClosed_; }
    // Known once `exitCodeReady` has been emitted; -1 when the program's end could not be learnt.
    std::optional<int> exitCode() const { return exitCode_; }

signals:
    void out(const QString &text);
    void outClosed();
    void exitCodeReady(int exitCode);

private:
    friend class PseudoTerminal;
    BlockingPseudoTerminal(std::shared_ptr<PtyCore> core, std::shared_ptr<PtyMailbox> mailbox);
    void startWorkers();
    void deliver();

    std::shared_ptr<PtyMailbox> mailbox_;
    QSocketNotifier *wakeNotifier_ = nullptr;
    bool outCancelled_ = false;
    bool outClosed_ = false;
    std::optional<int> exitCode_;
};

class PseudoTerminal {
public:
    // Starts `executable` (looked up on PATH unless it holds a "/") with `arguments` on a new
    // pseudo-terminal of 80 by 20 in `workingDirectory` (the current one when empty). Raises
    // PtyError when it cannot be started, PtyBindingError when libtessel is missing.
    static std::unique_ptr<BlockingPseudoTerminal> start(const QString &executable, const QStringList &arguments = {},
                                                         const QMap<QString, QString> &environment = {},
                                                         const QString &workingDirectory = {});
};

}  // namespace pelto::pty2
