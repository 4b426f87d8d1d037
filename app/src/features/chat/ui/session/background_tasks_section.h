#pragma once
// The session panel's "Background tasks" card: the commands the agent left running in terminal
// tabs of their own, each with how long it has run and how it ended. Running ones are listed in tab
// order; finished ones wait behind a row that shows them, newest first, and clears them away.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "agent/tools/background_process.h"
#include "features/chat/ui/session/session_section_content.h"

namespace pelto {

using ProcessPtr = std::shared_ptr<tools::BackgroundProcess>;

struct BackgroundTasksInputs {
    // Each in tab order, with the exit code it had when the card was built.
    std::vector<std::pair<ProcessPtr, std::optional<int>>> running;
    std::vector<std::pair<ProcessPtr, std::optional<int>>> finished;
    bool showFinished = false;

    bool operator==(const BackgroundTasksInputs &) const = default;
};

struct BackgroundTaskActions {
    std::function<void(int tabId)> showTab;
    std::function<void(const ProcessPtr &process)> stop;
    std::function<void(int tabId)> close;
    std::function<void()> flipShowFinished;
};

// The commands split by whether they have ended, each part in tab order.
BackgroundTasksInputs splitBackgroundTasks(const std::vector<ProcessPtr> &processes, bool showFinished);

SessionSectionContent buildBackgroundTasks(const BackgroundTasksInputs &inputs, const BackgroundTaskActions &actions);

}  // namespace pelto
