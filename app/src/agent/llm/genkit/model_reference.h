#pragma once
// Names a model as the orchestration layer knows it: "<namespace>/<model id>", with the kind of
// request options that model takes.

#include <QString>
#include <optional>

namespace pelto::genkit {

enum class OptionsKind { gemini, anthropic, openAIResponses, openAIChatCompletions };

struct ModelReference {
    QString name;  // "anthropic/claude-opus-4-7", "openrouter/anthropic/claude-haiku-5.5"
    OptionsKind options = OptionsKind::anthropic;

    static ModelReference of(const QString &pluginNamespace, const QString &modelId, OptionsKind options);

    // The part before the first slash, and everything after it (ids may hold slashes themselves).
    QString pluginNamespace() const;
    QString modelId() const;

    bool operator==(const ModelReference &other) const = default;
};

}  // namespace pelto::genkit
