#pragma once
// The app's one list of terminal tabs and which is active: shells the user opens and the commands
// the model leaves running, numbered from one counter. The terminal panel shows it; the agent's
// background tools reach their commands through it; quitting ends every shell through closeAll.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/background_commands.h"
#include "features/terminal/terminal_session.h"
#include "features/terminal/terminal_tab.h"

namespace pelto {

struct TerminalTabs {
    std::vector<std::shared_ptr<TerminalTab>> tabs;  // strip order
    std::optional<int> activeId;

    std::shared_ptr<TerminalTab> active() const;
};

class TerminalTabsController : public QObject, public tools::BackgroundCommands {
    Q_OBJECT
public:
    explicit TerminalTabsController(TerminalProcessStarter starter = PtyProcess::start, QObject *parent = nullptr);
    ~TerminalTabsController() override;

    const TerminalTabs &state() const { return state_; }

    // A running shell in `folder` (else the home folder, else the app's): the active one when it is
    // that, else the last such tab, else a new one.
    void show(const std::optional<QString> &folder = std::nullopt);
    std::shared_ptr<TerminalSession> open(const std::optional<QString> &folder = std::nullopt,
                                          std::optional<QString> label = std::nullopt);
    void select(int id);
    void close(int id);
    // Every tab closed; completes once every shell has ended (at most about two seconds).
    QCoro::Task<void> closeAll();
    std::shared_ptr<TerminalSession> runInNewTab(const QString &command, std::optional<QString> label,
                                                 const std::optional<QString> &folder);

    std::shared_ptr<tools::BackgroundProcess> runInBackground(const QString &command, const QString &folder,
                                                              std::optional<CommandSandbox> sandbox) override;
    std::shared_ptr<tools::BackgroundProcess> background(int id) const override;
    std::vector<std::shared_ptr<tools::BackgroundProcess>> backgroundProcesses() const override;

    static QString resolveFolder(const std::optional<QString> &folder);

signals:
    void changed();

private:
    void publish(TerminalTabs next);

    TerminalProcessStarter starter_;
    TerminalTabs state_;
    int nextId_ = 1;
    std::vector<std::shared_ptr<TerminalTab>> all_;
};

}  // namespace pelto
