/*
 * Turns what a user typed into a model, a thinking level or both. `findModel` first takes a level
 * off the end of the query, then compares the rest with the ids and labels of the allowed
 * providers' models, both sides reduced by `modelQueryKey` so that case and separators don't
 * matter. If nothing matches, a query that looks like a complete id can still be accepted for the
 * current provider.
 */
#include "shared/models/find_model.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace pelto {

namespace {

std::optional<ThinkingLevel> thinkingLevelNamed(const QString &word) {
    const QString lower = word.toLower();
    for (ThinkingLevel level : {ThinkingLevel::off, ThinkingLevel::low, ThinkingLevel::medium, ThinkingLevel::high,
                                ThinkingLevel::xhigh, ThinkingLevel::max})
        if (thinkingLevelName(level) == lower)
            return level;
    return std::nullopt;
}

struct Candidate {
    AiProvider provider;
    QString id;
    QString idKey;
    QString labelKey;
};

// The current provider comes first, so it wins among equally good matches; the others keep the
// order of `allowed`, each searched once. A current provider that isn't allowed is not searched at
// all.
std::vector<Candidate> candidatesOf(const AiSettings &settings, const std::vector<AiProvider> &allowed) {
    std::vector<AiProvider> searched;
    const auto isAllowed = [&allowed](AiProvider p) {
        return std::find(allowed.begin(), allowed.end(), p) != allowed.end();
    };
    if (isAllowed(settings.provider))
        searched.push_back(settings.provider);
    for (AiProvider p : allowed)
        if (std::find(searched.begin(), searched.end(), p) == searched.end())
            searched.push_back(p);

    std::vector<Candidate> candidates;
    for (AiProvider p : searched)
        for (const QString &id : settings.pickerModelsFor(p))
            candidates.push_back({p, id, modelQueryKey(id), modelQueryKey(settings.modelLabel(p, id))});
    return candidates;
}

// Compares keys rather than ids, so a built-in id typed with other separators or capitals is still
// recognised.
bool isBuiltInIdKey(const QString &key) {
    for (AiProvider p : allAiProviders)
        for (const AiModelOption &option : providerInfo(p).models)
            if (modelQueryKey(option.id) == key)
                return true;
    return false;
}

}  // namespace

// Lower-cases and drops separators altogether: "My-Model 1.5" and "my_model/15" both become
// "mymodel15".
QString modelQueryKey(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\s._\\-/:]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().remove(separators);
}

std::optional<ModelMatch> findModel(const AiSettings &settings, const std::vector<AiProvider> &allowed,
                                    const QString &query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words = query.trimmed().split(blanks, Qt::SkipEmptyParts);

    ModelMatch match;
    // Only the last word can be a level, and it then takes no part in the model search. "high"
    // alone returns a match with just the level set.
    if (!words.isEmpty())
        if ((match.thinking = thinkingLevelNamed(words.last())))
            words.removeLast();
    if (words.isEmpty())
        return match.thinking ? std::optional<ModelMatch>(match) : std::nullopt;

    const QString text = words.join(QLatin1Char(' '));
    const QString key = modelQueryKey(text);
    // A query such as "--" has an empty key, which every key starts with, so the first candidate
    // would match by accident.
    if (key.isEmpty())
        return std::nullopt;

    const std::vector<Candidate> candidates = candidatesOf(settings, allowed);
    // Passes run from strict to loose, each over all candidates. An exact match at the last
    // provider therefore beats a mere prefix match at the current one.
    const std::function<bool(const QString &)> passes[] = {
        [&key](const QString &k) { return k == key; },
        [&key](const QString &k) { return k.startsWith(key); },
        [&key](const QString &k) { return k.contains(key); },
    };
    for (const auto &pass : passes)
        for (const Candidate &candidate : candidates)
            if (pass(candidate.idKey) || pass(candidate.labelKey)) {
                match.id = candidate.id;
                match.provider = candidate.provider;
                return match;
            }

    // A new model id typed whole is taken as is for the current provider, unless it is another
    // provider's built-in id.
    static const QRegularExpression idSeparator(QStringLiteral("[-/:.]"));
    const bool currentAllowed = std::find(allowed.begin(), allowed.end(), settings.provider) != allowed.end();
    // "foo-9" qualifies, while "foo" has no separator and finds nothing. The id is kept exactly as
    // typed, not as its key, and a level split off earlier stays in the match.
    if (words.size() == 1 && text.contains(idSeparator) && currentAllowed && !isBuiltInIdKey(key)) {
        match.id = text;
        match.provider = settings.provider;
        return match;
    }
    return std::nullopt;
}

}  // namespace pelto
