#pragma once
// Where the model's background commands live: the terminal tabs, which own them and show each in
// a tab of its own. The agent's tools reach them only through this, by the id a start returned.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "agent/runtime/command_sandbox.h"
#include "agent/tools/background_process.h"

namespace pelto::tools {

class BackgroundCommands {
public:
    virtual ~BackgroundCommands() = default;
    // A new tab whose command starts at once.
    virtual std::shared_ptr<BackgroundProcess> runInBackground(const QString &command, const QString &folder,
                                                               std::optional<CommandSandbox> sandbox) = 0;
    // The command of an open tab, or null.
    virtual std::shared_ptr<BackgroundProcess> background(int id) const = 0;
    // The open commands in tab order.
    virtual std::vector<std::shared_ptr<BackgroundProcess>> backgroundProcesses() const = 0;
};

}  // namespace pelto::tools
