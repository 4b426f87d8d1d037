#pragma once
// Stored chat records turned into the request messages that every model plug-in receives. The
// records know nothing of requests; this is the one place that reads a chat message, its tool calls
// and its attachments the way a model has to be sent them.

#include <QString>
#include <vector>

#include "agent/llm/genkit/message.h"
#include "shared/models/attachment.h"
#include "shared/models/chat_message.h"
#include "shared/models/tool_call.h"

namespace pelto::llm {

// A user message is one request message: the context it carries first, then its attachments, then
// its text. A reply keeps the reasoning `modelId` can be sent back; with `withToolMessages` every
// group of answered calls becomes a model message with the requests and a tool message with the
// results, else the calls are written into the text as sentences.
std::vector<genkit::Message> requestMessages(const ChatMessage &message, const QString &modelId, bool withToolMessages);

// The call's request as the model made it, and its result with any media the tool returned.
genkit::Part toolRequestPart(const ToolCall &call);
genkit::Part toolResponsePart(const ToolCall &call);

// Media for images and PDFs; text, wrapped so the model can tell what it is, for everything else.
genkit::Part attachmentPart(const Attachment &attachment);

QString hookContextPrompt(const QString &context);
QString changedFilesPrompt(const ChangedFiles &changedFiles);

}  // namespace pelto::llm
