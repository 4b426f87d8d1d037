#pragma once
// A file's text before a tool call changed it.

#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

struct ChatMessage;
class MessageList;

struct FileSnapshot {
    QString path;
    std::optional<QString> text;  // none: the file did not exist, so restoring it deletes the file

    Json toJson() const;
    static FileSnapshot fromJson(const Json &json);

    // The state of every file before the changes of the message at `index` (from `round` on, all of
    // it when `round` is 0) and of all later messages. Empty when `index` is out of range.
    static std::vector<FileSnapshot> since(const std::vector<ChatMessage> &messages, qsizetype index, qint64 round);
    // The same over a chat's list, without copying its messages.
    static std::vector<FileSnapshot> since(const MessageList &messages, qsizetype index, qint64 round);
    // The first snapshot of each path the messages' calls (and their subagents' calls) changed.
    static std::vector<FileSnapshot> before(const std::vector<ChatMessage> &messages);

    bool operator==(const FileSnapshot &) const = default;
};

}  // namespace pelto
