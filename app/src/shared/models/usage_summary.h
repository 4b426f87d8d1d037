#pragma once
// How tokens and dollars read wherever the app shows them: counts in the locale's compact form,
// costs with as many decimals as small amounts need, and the one-line usage text with its tooltip
// that sits under a reply and in the top bar.

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

#include "l10n/app_localizations.h"
#include "shared/models/ai_settings.h"
#include "shared/models/chat_message.h"
#include "shared/models/usage_sum.h"

namespace pelto {

struct UsageSummary {
    QString label;    // one line, e.g. "12K tokens · ≥ $0.42"
    QString tooltip;  // lines joined by "\n"

    bool operator==(const UsageSummary &) const = default;
};

// The count in the compact form of `locale` ("12K", "1.2M"; "1.2萬" for Chinese).
QString formatTokens(const QLocale &locale, qint64 count);
// "$0", "<$0.0001", or "$" with 4 decimals below a cent and 2 from there on.
QString formatCost(double dollars);
// "$" with a whole number when the amount is one, else with 2 decimals.
QString formatDollars(double dollars);

// The label and tooltip of the messages' usage; none when they carry no input or output tokens.
// `settings` is null while the settings load.
std::optional<UsageSummary> usageSummary(const AppLocalizations &texts, const QLocale &locale,
                                         const std::vector<ChatMessage> &messages, const AiSettings *settings);
// The same of a sum already made.
std::optional<UsageSummary> usageSummary(const AppLocalizations &texts, const QLocale &locale, const UsageSum &sum);
// The summary under one reply or a run of them: a single reply with a model names it first.
std::optional<UsageSummary> replyUsageSummary(const AppLocalizations &texts, const QLocale &locale,
                                              const std::vector<ChatMessage> &messages, const AiSettings *settings);

// The display name of a model id: the first provider (in the fixed order) that lists it as a
// built-in option decides; else the user's own name for it, else the id.
QString replyModelLabel(const AiSettings *settings, const QString &modelId);

}  // namespace pelto
