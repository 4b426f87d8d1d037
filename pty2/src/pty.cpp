#include "src/pty.h"

#include <QPointer>
#include <QSocketNotifier>
#include <thread>

#include "src/impl/unix.h"
#include "src/pty_error.h"
#include "src/util/pty_mailbox.h"
#include "src/util/utf8_stream_decoder.h"

namespace pelto::pty2 {

namespace {

void runReader(std::shared_ptr<PtyCore> core, std::unique_ptr<PtyCoreWorker> worker,
               std::shared_ptr<PtyMailbox> mailbox) {
    Utf8StreamDecoder decoder;
    try {
        // While a wake-up of the owner is held back, the wait for more output is cut short so
        // that the wake-up is not late should no more come.
        while (std::optional<QByteArrayView> chunk = worker->read(mailbox->msUntilDeferredWake())) {
            if (chunk->isEmpty()) {
                mailbox->wakeIfDue();
                continue;
            }
            QString text = decoder.decode(*chunk);
            if (!text.isEmpty())
                mailbox->sendText(std::move(text));
        }
        const QString rest = decoder.flush();
        if (!rest.isEmpty())
            mailbox->sendText(rest);
    } catch (const std::exception &) {
        // A failing library call ends the output like a hang-up does.
    }
    worker->free();
    mailbox->sendEnd();
    // `core` goes last: the native state must outlive every use of the worker.
    worker.reset();
    core.reset();
}

void runExitWaiter(std::shared_ptr<PtyCore> core, std::unique_ptr<PtyCoreWorker> worker,
                   std::shared_ptr<PtyMailbox> mailbox) {
    int code = -1;
    try {
        code = worker->exitCodeBlocking();
    } catch (const std::exception &) {
    }
    mailbox->sendExitCode(code);
    worker.reset();
    core.reset();
}

}  // namespace

BasePseudoTerminal::BasePseudoTerminal(std::shared_ptr<PtyCore> core) : core_(std::move(core)) {}

void BasePseudoTerminal::write(const QString &text) {
    if (!text.isEmpty())
        core_->write(text.toUtf8());
}

void BasePseudoTerminal::resize(int columns, int rows) { core_->resize(columns, rows); }

bool BasePseudoTerminal::kill(int signal) { return core_->kill(signal); }

BlockingPseudoTerminal::BlockingPseudoTerminal(std::shared_ptr<PtyCore> core, std::shared_ptr<PtyMailbox> mailbox)
    : BasePseudoTerminal(std::move(core)), mailbox_(std::move(mailbox)) {
    wakeNotifier_ = new QSocketNotifier(mailbox_->wakeFd(), QSocketNotifier::Read, this);
    connect(wakeNotifier_, &QSocketNotifier::activated, this, &BlockingPseudoTerminal::deliver);
}

BlockingPseudoTerminal::~BlockingPseudoTerminal() {
    // The notifier goes before the mailbox can close the descriptor it watches.
    delete wakeNotifier_;
    mailbox_->detach();
    core_->onReaderClosed();
}

void BlockingPseudoTerminal::startWorkers() {
    try {
        std::thread(runExitWaiter, core_, core_->worker(), mailbox_).detach();
        std::thread(runReader, core_, core_->worker(), mailbox_).detach();
    } catch (...) {
        // The reader never ran, so its duplicate of the master is still open.
        core_->worker()->free();
        throw;
    }
}

void BlockingPseudoTerminal::cancelOut() {
    outCancelled_ = true;
    mailbox_->dropText();
}

void BlockingPseudoTerminal::deliver() {
    PtyMailbox::Delivery delivery = mailbox_->take();
    QPointer<BlockingPseudoTerminal> self(this);
    if (!delivery.text.isEmpty() && !outCancelled_) {
        emit out(delivery.text);
        if (!self)
            return;
    }
    if (delivery.ended && !outClosed_) {
        outClosed_ = true;
        core_->onReaderClosed();
        emit outClosed();
        if (!self)
            return;
    }
    if (delivery.exitCode && !exitCode_) {
        exitCode_ = delivery.exitCode;
        // Input still queued would only reach whatever the program left holding the terminal.
        core_->closeInput();
        emit exitCodeReady(*exitCode_);
    }
}

std::unique_ptr<BlockingPseudoTerminal> PseudoTerminal::start(const QString &executable, const QStringList &arguments,
                                                              const QMap<QString, QString> &environment,
                                                              const QString &workingDirectory) {
    auto mailbox = std::make_shared<PtyMailbox>();
    if (mailbox->wakeFd() < 0)
        throw PtyError("alloc failed");
    std::shared_ptr<PtyCore> core = PtyCoreUnix::start(executable, arguments, environment, workingDirectory);
    std::unique_ptr<BlockingPseudoTerminal> terminal(new BlockingPseudoTerminal(std::move(core), std::move(mailbox)));
    terminal->startWorkers();
    return terminal;
}

}  // namespace pelto::pty2
