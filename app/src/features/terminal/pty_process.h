#pragma once
// The user's login shell on a pseudo-terminal, for a shell tab.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace pelto::pty2 {
class BlockingPseudoTerminal;
}

namespace pelto {

class PtyProcess : public QObject {
    Q_OBJECT
public:
    // SHELL (else /bin/sh) with "-l" in `folder`, sized columns by rows. Throws the binding's error
    // when it cannot start.
    static std::unique_ptr<PtyProcess> start(int columns, int rows, const QString &folder);
    // Another program in the same terminal environment, for a tab that runs one command.
    static std::unique_ptr<PtyProcess> startProgram(const QString &program, const QStringList &arguments, int columns,
                                                    int rows, const QString &folder);
    ~PtyProcess() override;

    // Queued; never waits for the shell to read.
    void write(const QByteArray &bytes);
    void resize(int rows, int columns);
    // SIGKILL when forced, else SIGTERM (a hang-up follows); whether the signal arrived.
    bool kill(bool force = false);
    std::optional<int> exitCode() const;

signals:
    void output(const QString &text);
    void exited(int exitCode);

private:
    explicit PtyProcess(std::unique_ptr<pty2::BlockingPseudoTerminal> terminal);
    std::unique_ptr<pty2::BlockingPseudoTerminal> terminal_;
};

}  // namespace pelto
