/*
 * Starts a program on a pseudo-terminal and passes its output and exit on as Qt signals. Both
 * start functions end in the same path: build the environment, start the terminal, size it, then
 * wrap it in an object whose constructor connects the signals. Writing, resizing and killing go
 * straight to the wrapped terminal.
 */
#include "features/terminal/pty_process.h"

#include <QProcessEnvironment>
#include <csignal>
#include <pty2.h>

namespace pelto {

std::unique_ptr<PtyProcess> PtyProcess::start(int columns, int rows, const QString &folder) {
    // An empty SHELL counts as unset.
    const QString shell =
        qEnvironmentVariableIsEmpty("SHELL") ? QStringLiteral("/bin/sh") : qEnvironmentVariable("SHELL");
    return startProgram(shell, {QStringLiteral("-l")}, columns, rows, folder);
}

std::unique_ptr<PtyProcess> PtyProcess::startProgram(const QString &program, const QStringList &arguments, int columns,
                                                     int rows, const QString &folder) {
    QMap<QString, QString> environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &name : own.keys())
        environment.insert(name, own.value(name));
    // Inserted after the inherited variables, so these three replace values of the same name.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    environment.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("pelto"));
    std::unique_ptr<pty2::BlockingPseudoTerminal> terminal =
        pty2::PseudoTerminal::start(program, arguments, environment, folder);
    terminal->resize(columns, rows);
    return std::unique_ptr<PtyProcess>(new PtyProcess(std::move(terminal)));
}

PtyProcess::PtyProcess(std::unique_ptr<pty2::BlockingPseudoTerminal> terminal) : terminal_(std::move(terminal)) {
    connect(terminal_.get(), &pty2::BlockingPseudoTerminal::out, this, &PtyProcess::output);
    connect(terminal_.get(), &pty2::BlockingPseudoTerminal::exitCodeReady, this, &PtyProcess::exited);
}

// Defined here because the unique_ptr needs the complete terminal type, which the header only
// declares.
PtyProcess::~PtyProcess() = default;

void PtyProcess::write(const QByteArray &bytes) { terminal_->write(QString::fromUtf8(bytes)); }

// The order turns around here: rows come first in this call, columns first in the terminal's.
void PtyProcess::resize(int rows, int columns) { terminal_->resize(columns, rows); }

bool PtyProcess::kill(bool force) { return terminal_->kill(force ? SIGKILL : SIGTERM); }

std::optional<int> PtyProcess::exitCode() const { return terminal_->exitCode(); }

}  // namespace pelto
