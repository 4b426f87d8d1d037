/*
 * Translates a provider and a thinking level into a model reference and an options JSON. The two
 * must agree: modelRefFor chooses the OptionsKind, while chatModelConfig separately fills the
 * options struct for the same provider, so a change to one switch usually needs the same change in
 * the other. An empty optional means the provider gets no options for that request. subagentModel
 * reuses both by passing an adjusted copy of the settings back through chatModelConfig.
 */
#include "agent/llm/orchestration/model_config.h"

#include <QRegularExpression>

#include "agent/llm/anthropic/anthropic_options.h"
#include "agent/llm/chat_completions/chat_completions_request.h"
#include "agent/llm/gemini/gemini_request.h"
#include "agent/llm/openai/openai_responses_request.h"
#include "shared/models/find_model.h"

namespace pelto::llm {

using genkit::ModelReference;
using genkit::OptionsKind;

namespace {

constexpr int kLongOutputTokens = 32000;

// Has to name the same providers that modelRefFor gives OptionsKind::anthropic and that share the
// first case of chatModelConfig.
bool speaksAnthropic(AiProvider provider) {
    return provider == AiProvider::anthropic || provider == AiProvider::bedrock || provider == AiProvider::vertexAI;
}

// Levels above high are capped at "high". Off would land there too, so callers must rule it out
// first.
QString openAiEffort(ThinkingLevel level) {
    switch (level) {
    case ThinkingLevel::low:
        return QStringLiteral("low");
    case ThinkingLevel::medium:
        return QStringLiteral("medium");
    default:
        return QStringLiteral("high");
    }
}

// xhigh and max share the default budget. Off would get it as well, which is why the Gemini case
// returns before calling this when thinking is off.
int geminiBudget(ThinkingLevel level) {
    switch (level) {
    case ThinkingLevel::low:
        return 1024;
    case ThinkingLevel::medium:
        return 4096;
    case ThinkingLevel::high:
        return 16384;
    default:
        return 24576;
    }
}

// Inverts thinkingLevelName by trying each level. The comparison is case-sensitive, so the caller
// lowercases first, and a level left out of this list can't be selected by name.
std::optional<ThinkingLevel> levelNamed(const QString &name) {
    for (const ThinkingLevel level : {ThinkingLevel::off, ThinkingLevel::low, ThinkingLevel::medium,
                                      ThinkingLevel::high, ThinkingLevel::xhigh, ThinkingLevel::max}) {
        if (thinkingLevelName(level) == name)
            return level;
    }
    return std::nullopt;
}

}  // namespace

ModelReference modelRefFor(AiProvider provider, const QString &modelId) {
    // There is no default label, so a compiler can warn when a new provider has no case; the
    // return after the switch only serves values outside the listed ones.
    switch (provider) {
    case AiProvider::gemini:
        return ModelReference::of(QStringLiteral("googleai"), modelId, OptionsKind::gemini);
    case AiProvider::openAI:
        return ModelReference::of(QStringLiteral("openai"), modelId, OptionsKind::openAIResponses);
    case AiProvider::anthropic:
        return ModelReference::of(QStringLiteral("anthropic"), modelId, OptionsKind::anthropic);
    case AiProvider::openAICompatible:
        return ModelReference::of(QStringLiteral("openai-compatible"), modelId, OptionsKind::openAIChatCompletions);
    case AiProvider::openRouter:
        return ModelReference::of(QStringLiteral("openrouter"), modelId, OptionsKind::openAIChatCompletions);
    case AiProvider::xAI:
        return ModelReference::of(QStringLiteral("xai"), modelId, OptionsKind::openAIChatCompletions);
    case AiProvider::deepSeek:
        return ModelReference::of(QStringLiteral("deepseek"), modelId, OptionsKind::openAIChatCompletions);
    case AiProvider::bedrock:
        return ModelReference::of(QStringLiteral("bedrock"), modelId, OptionsKind::anthropic);
    case AiProvider::vertexAI:
        return ModelReference::of(QStringLiteral("vertex-claude"), modelId, OptionsKind::anthropic);
    }
    return ModelReference::of(QStringLiteral("googleai"), modelId, OptionsKind::gemini);
}

ModelReference titleModelFor(const AiSettings &settings) {
    const AiProvider provider = settings.provider;
    const AiProviderInfo &info = providerInfo(provider);
    const auto baseUrl = settings.baseUrls.find(provider);
    // A missing or empty base URL counts as the default, and Bedrock does whatever its URL is. The
    // comparison is exact, so a URL differing only by a trailing slash counts as custom and titles
    // then use the chosen model. The end() test must stay ahead of the dereferences.
    const bool defaultEndpoint = !info.defaultBaseUrl || provider == AiProvider::bedrock ||
                                 baseUrl == settings.baseUrls.end() || baseUrl->second.isEmpty() ||
                                 baseUrl->second == *info.defaultBaseUrl;
    if (defaultEndpoint && info.lightModel)
        return modelRefFor(provider, *info.lightModel);
    return modelRefFor(provider, settings.modelFor(provider));
}

std::optional<Json> chatModelConfig(const AiSettings &settings, bool thinkHard,
                                    const std::optional<QString> &cacheKey) {
    ThinkingLevel level = settings.thinking;
    // Raises only, so xhigh and max stay as they are. With Gemini at medium, thinkHard lifts the
    // budget from 4096 to 16384; from off, it switches thinking on for this request.
    if (thinkHard && (level == ThinkingLevel::off || level == ThinkingLevel::low || level == ThinkingLevel::medium))
        level = ThinkingLevel::high;
    const bool thinking = level != ThinkingLevel::off;
    switch (settings.provider) {
    case AiProvider::anthropic:
    case AiProvider::bedrock:
    case AiProvider::vertexAI: {
        AnthropicOptions options;
        // Set even with thinking off, so these providers always get options.
        options.maxOutputTokens = kLongOutputTokens;
        if (thinking) {
            options.thinking = Json{{"type", "adaptive"}};
            // The level's own name goes out here, without the cap that openAiEffort applies.
            options.effort = thinkingLevelName(level);
        }
        return options.toJson();
    }
    case AiProvider::openAI: {
        OpenAiResponsesOptions options;
        options.promptCacheKey = cacheKey;
        if (thinking) {
            options.reasoningEffort = openAiEffort(level);
            options.reasoningSummary = QStringLiteral("auto");
        } else if (!cacheKey) {
            // With thinking off, the options are still needed to carry a cache key; only when both
            // are absent is there nothing to send.
            return std::nullopt;
        }
        return options.toJson();
    }
    case AiProvider::openAICompatible:
    case AiProvider::openRouter:
        if (!thinking)
            return std::nullopt;
        return ChatCompletionsOptions{openAiEffort(level)}.toJson();
    case AiProvider::xAI:
    case AiProvider::deepSeek:
        // The thinking level, and so thinkHard, has no effect on the options for these two.
        return std::nullopt;
    case AiProvider::gemini: {
        if (!thinking)
            return std::nullopt;
        GeminiOptions options;
        options.thinkingBudget = geminiBudget(level);
        return options.toJson();
    }
    }
    return std::nullopt;
}

std::optional<Json> longOutputConfig(AiProvider provider) {
    if (!speaksAnthropic(provider))
        return std::nullopt;
    AnthropicOptions options;
    options.maxOutputTokens = kLongOutputTokens;
    return options.toJson();
}

std::optional<SubagentModel> subagentModel(const std::optional<QString> &model, const std::optional<QString> &effort,
                                           const AiSettings &settings) {
    const AiProvider provider = settings.provider;
    std::optional<QString> modelId;
    if (model && *model != QLatin1String("inherit")) {
        // The search covers only the parent's provider. A query without a match leaves modelId
        // empty, just as "inherit" does.
        if (const std::optional<ModelMatch> match = findModel(settings, {provider}, *model))
            modelId = match->id;
    }
    // An unknown effort name is ignored, not reported as an error.
    const std::optional<ThinkingLevel> level = effort ? levelNamed(effort->toLower()) : std::nullopt;
    if (!modelId && !level)
        return std::nullopt;
    const QString id = modelId.value_or(settings.modelFor(provider));
    // With a model but no effort, this config stands: the long output limit for Anthropic-format
    // providers, nothing for the rest.
    SubagentModel result{longOutputConfig(provider), modelRefFor(provider, id)};
    if (level) {
        AiSettings adjusted = settings;
        adjusted.models[provider] = id;
        adjusted.thinking = *level;
        // Replaces the config set above, and Anthropic-format providers keep their limit because
        // chatModelConfig sets it too. Effort "Low" on Gemini gives a budget of 1024; "off" there
        // leaves the config empty.
        result.config = chatModelConfig(adjusted);
    }
    return result;
}

bool asksToThinkHard(const QString &text) {
    // Static, so the pattern is built once. The English phrases need word boundaries: "think very
    // hard" matches, "thinking hard" doesn't. The Chinese ones have none, because with Unicode
    // properties their neighbours in running text are word characters too and \b would fail.
    static const QRegularExpression pattern(
        QStringLiteral("\\bultrathink\\b|\\bthink\\s+(?:really\\s+|very\\s+)?hard(?:er)?\\b|\\bthink\\s+deeply\\b|"
                       "深入思考|仔細思考|仔细思考|认真思考|認真思考"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

}  // namespace pelto::llm
