/*
 * Resolves a model reference by asking the first plug-in whose name equals its namespace; a later
 * plug-in of the same name is not asked, even when the first has no such model.
 */
#include "agent/llm/genkit/genkit.h"

namespace pelto::genkit {

QStringList Genkit::pluginNames() const {
    QStringList names;
    for (const auto &plugin : plugins_)
        names.append(plugin->name());
    return names;
}

std::shared_ptr<Model> Genkit::model(const ModelReference &reference) const {
    const QString pluginNamespace = reference.pluginNamespace();
    for (const auto &plugin : plugins_) {
        if (plugin->name() == pluginNamespace)
            return plugin->resolveModel(reference.modelId());
    }
    return nullptr;
}

}  // namespace pelto::genkit
