#include "agent/llm/orchestration/tool_containers.h"

namespace pelto::llm {

ToolContainers::ToolContainers(GenkitProvider &genkit, QObject *parent) : QObject(parent), genkit_(genkit) {
    connect(&genkit_, &GenkitProvider::genkitChanged, this, &ToolContainers::rebuild);
    rebuild();
}

void ToolContainers::setDefiner(ToolSet set, ToolDefiner definer) {
    const int at = static_cast<int>(set);
    definers_[at] = std::move(definer);
    // The other sets' tools are on the instance already: defining them again would clash with themselves.
    const std::shared_ptr<genkit::Genkit> instance = genkit_.genkit();
    tools_[at] = instance && definers_[at] ? definers_[at](*instance) : Tools();
    emit changed();
}

void ToolContainers::rebuild() {
    const std::shared_ptr<genkit::Genkit> instance = genkit_.genkit();
    for (int i = 0; i < kToolSetCount; ++i)
        tools_[i] = instance && definers_[i] ? definers_[i](*instance) : Tools();
    emit changed();
}

}  // namespace pelto::llm
