#pragma once
// The log of one side run (a one-off request beside a chat, to a model or an outside agent): the
// prompt, the agent's thoughts and text, its tool calls with their state and permission answer,
// and a failure, step by step, so that a details view can follow the run as it happens.

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

enum class SideRunStepKind { prompt, thought, text, tool, error };

struct SideRunStep {
    SideRunStepKind kind = SideRunStepKind::text;
    QString text;  // for a tool step the summary of its content, empty until there is one
    std::optional<QString> toolCallId;
    std::optional<QString> title;  // the call's title, else its tool name
    std::optional<QString> toolKind;
    std::optional<QString> input;  // the call's raw input as JSON indented by two spaces
    std::optional<QString> status;
    std::optional<bool> allowed;

    bool operator==(const SideRunStep &) const = default;
};

class SideRunLog {
public:
    using Listener = std::function<void()>;

    // Forgets earlier steps and records the prompt; the run is then running.
    void start(const QString &prompt);
    // Records a whole reply text.
    void reply(const QString &text);
    // Records one `session/update` of the side session: text and thought chunks and tool calls;
    // other kinds are not recorded and notify no one.
    void apply(const Json &update);
    // Records the permission answer the run gave a tool call.
    void permission(const Json &toolCall, bool allowed);
    // Ends the run, with an error step when it failed.
    void finish(const std::optional<QString> &error = std::nullopt);

    std::vector<SideRunStep> steps() const { return steps_; }
    bool running() const { return running_; }

    // Listeners are called after every recorded change, in the order added; one may add or remove
    // listeners (itself too) while it is called.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    void notifyListeners();
    void write(SideRunStepKind kind, const Json &content);
    SideRunStep *tool(const Json &update);

    std::vector<SideRunStep> steps_;
    bool running_ = false;
    std::map<int, Listener> listeners_;
    int nextListener_ = 0;
};

}  // namespace pelto
