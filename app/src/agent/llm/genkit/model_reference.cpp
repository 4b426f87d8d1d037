/*
 * Joins a namespace and a model id into one name and splits it again at the first slash.
 */
#include "agent/llm/genkit/model_reference.h"

namespace pelto::genkit {

ModelReference ModelReference::of(const QString &pluginNamespace, const QString &modelId, OptionsKind options) {
    return ModelReference{pluginNamespace + QLatin1Char('/') + modelId, options};
}

QString ModelReference::pluginNamespace() const {
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

QString ModelReference::modelId() const {
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    // Without a slash the whole name is the id and the namespace is empty.
    return slash < 0 ? name : name.mid(slash + 1);
}

}  // namespace pelto::genkit
