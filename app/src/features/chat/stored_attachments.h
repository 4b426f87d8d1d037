#pragma once
// Attachments as a chat file holds them: a reference {"name", "mimeType", "file": digest} to one
// shared copy of the content in the store's attachment folder, found in every message and,
// recursively, in every message of its other branches.

#include <QString>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/conversation.h"

namespace pelto {

using DigestSet = std::set<QString>;

// The `file` of every stored attachment in a list of stored message objects.
void collectStoredDigests(const Json &messages, DigestSet &digests);
// The digests of every attachment a chat refers to, its kept unreadable messages included.
DigestSet digestsOf(const Conversation &conversation);
// Every attachment of the chat's messages and their branches, each once per message.
void forEachAttachment(const std::vector<ChatMessage> &messages, const std::function<void(const Attachment &)> &visit);
void forEachAttachment(const MessageList &messages, const std::function<void(const Attachment &)> &visit);

// Replaces each reference in the stored messages by the attachment with its data read from the
// attachment folder; an attachment whose file is missing is left out and logged. Each message
// that changed is first copied into `originals` by its position, so that a message that then turns
// out unreadable can be kept as it was stored.
void loadAttachmentData(Json &messages, const QString &folder, const QString &chatPath,
                        std::map<qsizetype, Json> &originals);

}  // namespace pelto
