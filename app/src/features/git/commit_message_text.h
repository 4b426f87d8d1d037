#pragma once
// The commit-message writer's texts around the model: its prompts and the cleaning of a reply that
// came wrapped in a code fence or quotes anyway. Pure functions.

#include <QString>
#include <QStringList>

namespace pelto {

extern const QString kCommitMessageSystemPrompt;

// `recentMessages`: newest first; without them the prompt leaves their part out.
QString commitMessagePrompt(const QString &summary, const QStringList &recentMessages);

// The reply trimmed, without a code fence around the whole of it, then without surrounding quotes.
QString cleanCommitMessage(const QString &reply);

}  // namespace pelto
