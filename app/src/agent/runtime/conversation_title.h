#pragma once
// The short title a chat list shows for a conversation: the request that asks a side model for it
// from the first question and answer, and the cleaning of the model's reply, which often comes
// wrapped in markdown, quotes or a "Title:" label despite being told otherwise.

#include <QString>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/ai_provider.h"

namespace pelto::runtime {

// The user message that asks for the title; each text is cut to its first 2000 UTF-16 units.
QString conversationTitlePrompt(const QString &userText, const QString &assistantText);
// The first line of the reply without headings, labels, emphasis, links and quotes, at most 60
// characters; none when nothing is left.
std::optional<QString> cleanTitle(const QString &reply);
// Request options for the title request: a small output limit for the Anthropic family, whose
// requests need one; none (the model's defaults) for the others.
std::optional<Json> titleModelConfig(AiProvider provider);

}  // namespace pelto::runtime
