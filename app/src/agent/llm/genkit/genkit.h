#pragma once
// The orchestration instance: the model plug-ins of the providers the user has keys for, through
// which every request reaches its model, and the tools defined on it. A model reference names the
// plug-in by its namespace.

#include <QStringList>
#include <memory>
#include <vector>

#include "agent/llm/genkit/model.h"
#include "agent/llm/genkit/model_reference.h"
#include "agent/llm/genkit/tool_registry.h"

namespace pelto::genkit {

class Genkit {
public:
    explicit Genkit(std::vector<std::shared_ptr<Plugin>> plugins) : plugins_(std::move(plugins)) {}

    const std::vector<std::shared_ptr<Plugin>> &plugins() const { return plugins_; }
    // The plug-ins' names in their order.
    QStringList pluginNames() const;
    // The referenced model, or null when no plug-in of its namespace has it.
    std::shared_ptr<Model> model(const ModelReference &reference) const;

    ToolRegistry &registry() { return registry_; }

private:
    std::vector<std::shared_ptr<Plugin>> plugins_;
    ToolRegistry registry_;
};

}  // namespace pelto::genkit
