#pragma once
// The sets of tools a reply can offer the model, each defined anew on every new orchestration
// instance. A set whose tools belong to a part of the app that is not there yet stays empty; a set
// is filled by giving it a definer.

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/llm/orchestration/genkit_provider.h"

namespace pelto::llm {

enum class ToolSet {
    file,
    terminal,
    background,
    explore,
    task,
    backgroundAgent,
    webFetch,
    webSearch,
    plan,
    chatControl,
    genUi,
    computer,
    browser,
    android,
    simulator,
    artifact,
};
inline constexpr int kToolSetCount = 16;

using Tools = std::vector<std::shared_ptr<const genkit::Tool>>;
// Defines a set's tools on the instance.
using ToolDefiner = std::function<Tools(genkit::Genkit &)>;

class ToolContainers : public QObject {
    Q_OBJECT

public:
    explicit ToolContainers(GenkitProvider &genkit, QObject *parent = nullptr);

    // Empty while there is no instance.
    const Tools &tools(ToolSet set) const { return tools_[static_cast<int>(set)]; }
    void setDefiner(ToolSet set, ToolDefiner definer);

signals:
    // Every set was defined anew.
    void changed();

private:
    void rebuild();

    GenkitProvider &genkit_;
    std::array<ToolDefiner, kToolSetCount> definers_;
    std::array<Tools, kToolSetCount> tools_;
};

}  // namespace pelto::llm
