/*
 * Turns token counts and dollar amounts into the short texts shown to the user. The message
 * overload of `usageSummary` first adds the messages up with `usageOf` and hands the sum to the
 * other overload, which builds the label and the tooltip lines. `replyUsageSummary` goes through
 * the same path and then puts a model line on top, named by `replyModelLabel`. Nothing is kept
 * between calls, and null settings are passed along rather than refused.
 */
#include "shared/models/usage_summary.h"

#include <cmath>

#include "shared/models/ai_provider.h"
#include "shared/models/usage_sum.h"

namespace pelto {

namespace {

struct CompactUnit {
    double size;
    const char16_t *suffix;
};

// Two significant figures below ten of a unit, whole units above, without a trailing ".0".
QString scaled(const QLocale &locale, double value) {
    // The limit is 9.95 and not 10 because one decimal would round anything from there up to
    // "10.0": 9.94 gives "9.9", while 9.96 takes the whole-number path and gives "10".
    if (value < 9.95) {
        QString text = locale.toString(value, 'f', 1);
        // Built from the locale's own decimal point and zero digit, since `toString` wrote the
        // text with those.
        const QString zero = locale.decimalPoint() + locale.zeroDigit();
        if (text.endsWith(zero))
            text.chop(zero.size());
        return text;
    }
    return locale.toString(qint64(std::llround(value)));
}

}  // namespace

QString formatTokens(const QLocale &locale, qint64 count) {
    // Both tables must run from largest to smallest: the loop stops at the first unit the count
    // reaches and takes the entry before it as the next larger one.
    static const CompactUnit western[] = {{1e12, u"T"}, {1e9, u"B"}, {1e6, u"M"}, {1e3, u"K"}};
    static const CompactUnit chinese[] = {{1e12, u"兆"}, {1e8, u"億"}, {1e4, u"萬"}};
    const bool isChinese = locale.language() == QLocale::Chinese;
    const double magnitude = std::fabs(double(count));
    const QString sign = count < 0 ? locale.negativeSign() : QString();
    const auto units = isChinese ? std::span<const CompactUnit>(chinese) : std::span<const CompactUnit>(western);
    for (size_t i = 0; i < units.size(); ++i) {
        const CompactUnit &unit = units[i];
        if (magnitude < unit.size)
            continue;
        // 999,950 reads as 1M, not 1000K.
        const double value = magnitude / unit.size;
        // The ratio of two neighbouring units is where the smaller one overflows: 1000 from K to
        // M, but 10000 from 萬 to 億, so 99,999,500 in Chinese is 9999.95萬, rounds to 10000 and
        // reads "1億". The largest unit has no neighbour above and just keeps growing.
        if (i > 0 && std::llround(value) >= qint64(units[i - 1].size / unit.size))
            return sign + QStringLiteral("1") + QString::fromUtf16(units[i - 1].suffix);
        return sign + scaled(locale, value) + QString::fromUtf16(unit.suffix);
    }
    return sign + QString::number(qint64(magnitude));
}

QString formatCost(double dollars) {
    // Zero is taken out first, or it would read as "<$0.0001".
    if (dollars == 0)
        return QStringLiteral("$0");
    if (dollars < 0.0001)
        return QStringLiteral("<$0.0001");
    return u'$' + QString::number(dollars, 'f', dollars < 0.01 ? 4 : 2);
}

QString formatDollars(double dollars) {
    // Only an exactly whole amount loses its decimals; 2.999 still reads "$3.00".
    if (dollars == std::round(dollars))
        return u'$' + QString::number(dollars, 'f', 0);
    return u'$' + QString::number(dollars, 'f', 2);
}

std::optional<UsageSummary> usageSummary(const AppLocalizations &texts, const QLocale &locale,
                                         const std::vector<ChatMessage> &messages, const AiSettings *settings) {
    return usageSummary(texts, locale, usageOf(messages, settings));
}

std::optional<UsageSummary> usageSummary(const AppLocalizations &texts, const QLocale &locale, const UsageSum &sum) {
    // Cache reads and writes are already part of the input count, so adding them here would count
    // them twice.
    const qint64 tokens = sum.usage.input + sum.usage.output;
    if (tokens == 0)
        return std::nullopt;
    UsageSummary summary;
    summary.label = formatTokens(locale, tokens) + texts.usageTokensSuffix();
    // With unpriced uses left out, the cost is only a lower bound, hence the "≥".
    if (sum.cost)
        summary.label +=
            QStringLiteral(" · ") + (sum.unpriced ? QStringLiteral("≥ ") : QString()) + formatCost(*sum.cost);
    QStringList lines = {texts.usageInput() + locale.toString(sum.usage.input) + texts.usageOutput() +
                         locale.toString(sum.usage.output)};
    if (sum.usage.cacheRead >= 1)
        lines.append(texts.usageCacheRead() + locale.toString(sum.usage.cacheRead));
    if (sum.cost)
        lines.append(texts.usageEstimated());
    if (sum.unpriced)
        lines.append(texts.usageUnpriced());
    summary.tooltip = lines.join(u'\n');
    return summary;
}

std::optional<UsageSummary> replyUsageSummary(const AppLocalizations &texts, const QLocale &locale,
                                              const std::vector<ChatMessage> &messages, const AiSettings *settings) {
    std::optional<UsageSummary> summary = usageSummary(texts, locale, messages, settings);
    // A run of several replies may mix models, so only a single one gets the model line.
    if (summary && messages.size() == 1 && messages.front().model)
        summary->tooltip =
            texts.usageModel() + replyModelLabel(settings, *messages.front().model) + u'\n' + summary->tooltip;
    return summary;
}

QString replyModelLabel(const AiSettings *settings, const QString &modelId) {
    for (const AiProvider provider : allAiProviders) {
        for (const AiModelOption &option : providerInfo(provider).models) {
            // Without settings the built-in label stands in, so a listed model has a readable name
            // even while they load.
            if (option.id == modelId)
                return settings ? settings->modelLabel(provider, modelId) : option.label;
        }
    }
    if (settings) {
        if (const auto named = settings->modelNames.find(modelId); named != settings->modelNames.end())
            return named->second;
    }
    return modelId;
}

}  // namespace pelto
