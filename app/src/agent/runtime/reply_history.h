#pragma once
// What the earlier messages of a conversation mean for the next reply: how a failed or empty reply
// is recorded, which files, skills and instruction files the model has already been given (so they
// are not sent again), the skill prompt a slash command adds to the next message, and the chat's
// title asked of a model after the first exchange. Lists of messages are never changed in place; a
// change returns a new list.

#include <QMap>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/chat_message.h"
#include "shared/models/skill.h"
#include "shared/models/tool_call.h"

namespace pelto::runtime {

// The list with its last message, when that is the model's, marked as failed with `error`.
std::vector<ChatMessage> markFailed(const std::vector<ChatMessage> &messages, const QString &error);

// The list without its last message when that is a reply with neither text nor tool calls; when
// that reply had other versions, the one beside it takes its place.
std::vector<ChatMessage> withoutEmptyReply(const std::vector<ChatMessage> &messages);

// The sentence a failed reply shows: a model failure's message, else what it wraps, else its status.
QString replyErrorText(const std::exception_ptr &error);

// Path to content hash of every file a finished read gave the model; a later read wins.
QMap<QString, QString> seenFiles(const std::vector<ChatMessage> &messages);

// Path to content hash (none: deleted) of every file the conversation knows, from the files replies
// changed and the files reads gave the model; a later message wins. The chat compares it with the
// disk to tell which files the user changed since.
QMap<QString, std::optional<QString>> knownFiles(const std::vector<ChatMessage> &messages);

// The list with its last message, when that is the model's, marked as still being written, so a
// reply the app never finished shows as interrupted when the chat is opened again.
std::vector<ChatMessage> markWriting(const std::vector<ChatMessage> &messages);

// The prompt a "/name arguments" text sends when it names one of `skills`; none for any other
// text, so the caller falls back to its own hidden prompt.
std::optional<QString> skillInvocation(const QString &text, const std::vector<Skill> &skills);

// The title of a new chat: the first line of the text, trimmed, at most 40 characters and "…".
QString titleFrom(const QString &text);

// The instruction files earlier tool results already carried.
QSet<QString> loadedInstructions(const std::vector<ChatMessage> &messages);

// The skills the conversation already holds: those the user invoked (found by their opening tag in
// a message's skill prompt, by folder name) and those use_skill calls loaded.
QSet<QString> loadedSkills(const std::vector<ChatMessage> &messages, const std::vector<Skill> &skills);

// The skill a use_skill call loaded, or none for any other call.
std::optional<QString> skillNameOf(const ToolCall &call);

// Asks for the chat's title from its first question and answer; none, without asking, before there
// are two messages or when the first has no text. A failure of `ask` reaches the caller.
using TitleAsk = std::function<QCoro::Task<QString>(QString prompt)>;
QCoro::Task<std::optional<QString>> writeConversationTitle(TitleAsk ask, std::vector<ChatMessage> messages);

}  // namespace pelto::runtime
