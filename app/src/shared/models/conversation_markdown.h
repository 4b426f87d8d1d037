#pragma once
// A conversation as a readable markdown document, for the export command.

#include <QString>

#include "shared/models/conversation.h"

namespace pelto {

QString conversationMarkdown(const Conversation &conversation, const QString &assistantLabel, const QString &userLabel);

}  // namespace pelto
