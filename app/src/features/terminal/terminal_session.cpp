/*
 * Ties a process to a typing terminal: output is written to the screen, typed bytes and size
 * changes go to the process, and its exit code is kept. Ending it takes two steps: dispose asks
 * the process to stop and silences the tab, and waitForExit then waits and kills by force if
 * needed.
 */
#include "features/terminal/terminal_session.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace pelto {

namespace {

// Waits for the process's exit up to `limit`; whether it came.
QCoro::Task<bool> exitWithin(PtyProcess *process, std::chrono::milliseconds limit) {
    if (process->exitCode())
        co_return true;
    QTimer timer;
    timer.setSingleShot(true);
    // The coroutine waits for the timer alone, so an exit restarts it at zero to wake it early.
    // The answer then comes from the exit code, not from what fired the timer.
    QObject::connect(process, &PtyProcess::exited, &timer, [&timer] { timer.start(0); });
    timer.start(limit);
    auto timeout = qCoro(&timer, &QTimer::timeout);
    co_await timeout;
    co_return process->exitCode().has_value();
}

}  // namespace

TerminalSession::TerminalSession(int id, std::optional<QString> label, const QString &folder,
                                 const TerminalProcessStarter &start)
    : id_(id), label_(std::move(label)), folder_(folder) {
    connect(&terminal_, &TerminalModel::titleChanged, this, [this](const QString &title) {
        // A blank title counts as none, so the tab falls back to its folder's name.
        ownTitle_ = title.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(title.trimmed());
        emit changed();
    });
    try {
        process_ = start(terminal_.columns(), terminal_.rows(), folder_);
    } catch (const std::exception &error) {
        terminal_.write(QStringLiteral("Couldn't start the shell: ") + QString::fromUtf8(error.what()) +
                        QStringLiteral("\r\n"));
        // With an exit code and no process, run and dispose do nothing to a process and
        // waitForExit returns -1 at once.
        exitCode_ = -1;
        return;
    }
    connect(process_.get(), &PtyProcess::output, &terminal_, &TerminalModel::write);
    terminal_.output = [this](const QByteArray &bytes) {
        if (process_ && !exitCode_)
            process_->write(bytes);
    };
    connect(&terminal_, &TerminalModel::sizeChanged, process_.get(),
            [this](int columns, int rows) { process_->resize(rows, columns); });
    connect(process_.get(), &PtyProcess::exited, this, [this](int code) {
        exitCode_ = code;
        if (!disposed_)
            emit changed();
    });
}

// The callback captures this session, so it is cleared before the members it reads go.
TerminalSession::~TerminalSession() { terminal_.output = nullptr; }

void TerminalSession::dispose() {
    if (disposed_)
        return;
    // Set before the kill, so the exit it causes is recorded but no longer announced.
    disposed_ = true;
    if (!exitCode_ && process_)
        process_->kill(false);
    if (process_)
        disconnect(process_.get(), &PtyProcess::output, &terminal_, &TerminalModel::write);
}

void TerminalSession::run(const QString &command) {
    if (exitCode_ || !process_)
        return;
    // A carriage return is what the Return key sends to a terminal.
    process_->write(command.toUtf8() + '\r');
}

QCoro::Task<int> TerminalSession::waitForExit() {
    if (!process_)
        co_return exitCode_.value_or(-1);
    QCoro::Task<bool> first = exitWithin(process_.get(), std::chrono::seconds(1));
    if (co_await first)
        co_return *process_->exitCode();
    process_->kill(true);
    QCoro::Task<bool> second = exitWithin(process_.get(), std::chrono::seconds(1));
    if (co_await second)
        co_return *process_->exitCode();
    co_return -1;
}

}  // namespace pelto
