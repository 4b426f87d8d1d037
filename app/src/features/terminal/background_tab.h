#pragma once
// A tab for a command the model left running: its screen shows what the command prints, read-only.

#include <memory>

#include "agent/tools/background_process.h"
#include "features/terminal/terminal_tab.h"

namespace pelto {

class BackgroundTab : public TerminalTab {
    Q_OBJECT
public:
    explicit BackgroundTab(std::shared_ptr<tools::BackgroundProcess> process);
    ~BackgroundTab() override;

    int id() const override { return process_->id(); }
    std::optional<QString> title() const override { return process_->title(); }
    QString folder() const override { return process_->folder(); }
    std::optional<int> exitCode() const override { return process_->exitCode(); }
    TerminalModel &terminal() override { return terminal_; }
    bool isBackground() const override { return true; }
    void dispose() override { process_->dispose(); }

    const std::shared_ptr<tools::BackgroundProcess> &process() const { return process_; }

private:
    std::shared_ptr<tools::BackgroundProcess> process_;
    TerminalModel terminal_;
};

}  // namespace pelto
