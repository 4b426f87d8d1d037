#pragma once
// A shell tab: the user's login shell on a pseudo-terminal, its screen in a typing terminal.

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "features/terminal/pty_process.h"
#include "features/terminal/terminal_tab.h"
#include "features/terminal/typing_terminal.h"

namespace pelto {

using TerminalProcessStarter = std::function<std::unique_ptr<PtyProcess>(int columns, int rows, const QString &folder)>;

class TerminalSession : public TerminalTab {
    Q_OBJECT
public:
    // Starts the shell at once; a start that fails leaves the reason on the screen and exit code -1.
    TerminalSession(int id, std::optional<QString> label, const QString &folder, const TerminalProcessStarter &start);
    ~TerminalSession() override;

    int id() const override { return id_; }
    std::optional<QString> title() const override { return label_ ? label_ : ownTitle_; }
    QString folder() const override { return folder_; }
    std::optional<int> exitCode() const override { return exitCode_; }
    TerminalModel &terminal() override { return terminal_; }
    TypingTerminal &typingTerminal() { return terminal_; }
    bool isBackground() const override { return false; }
    void dispose() override;

    // Types the command and Return into a running shell.
    void run(const QString &command);
    // The shell's end: a second for it, then SIGKILL and one more second (-1 when even that passes).
    QCoro::Task<int> waitForExit();

private:
    int id_;
    std::optional<QString> label_;
    QString folder_;
    TypingTerminal terminal_;
    std::unique_ptr<PtyProcess> process_;
    std::optional<QString> ownTitle_;
    std::optional<int> exitCode_;
    bool disposed_ = false;
};

}  // namespace pelto
