/*
 * Saves and loads file snapshots and gathers the ones needed to undo a stretch of a chat. The
 * three public collectors only choose a range and a starting round; the shared template then walks
 * messages in order and keeps one snapshot per path. It is a template because the messages come
 * either from a plain vector or from a `MessageList`, whose iterators differ.
 */
#include "shared/models/file_snapshot.h"

#include <QSet>

#include "shared/models/chat_message.h"
#include "shared/models/message_list.h"
#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json FileSnapshot::toJson() const {
    Json json = recordObject(2);
    json["path"] = path;
    // An empty file still writes an empty `text`, since only a missing key may stand for a file
    // that did not exist.
    if (text)
        json["text"] = *text;
    return json;
}

FileSnapshot FileSnapshot::fromJson(const Json &json) {
    const RecordReader reader(json, "a file snapshot");
    return {reader.requiredString("path"), reader.optionalString("text")};
}

namespace {

// The first snapshot of each path, walking the calls of messages [first, last) and one level of
// their subagents' calls; calls of the first message before `firstRound` are left out.
template <typename Iterator>
std::vector<FileSnapshot> firstSnapshots(Iterator first, Iterator last, qint64 firstRound) {
    std::vector<FileSnapshot> snapshots;
    QSet<QString> recorded;
    // The earliest snapshot wins: a later one of the same path already contains earlier changes.
    // With "1" and then "2" recorded for one path, only "1" is kept.
    const auto record = [&](const ToolCall &call) {
        if (call.snapshot && !recorded.contains(call.snapshot->path)) {
            recorded.insert(call.snapshot->path);
            snapshots.push_back(*call.snapshot);
        }
    };
    for (auto message = first; message != last; ++message)
        for (const ToolCall &call : message->toolCalls) {
            // A call without a round counts as round 0, so any `firstRound` above 0 leaves it out.
            // Skipping a call skips its subagents' changes too, and later messages are never
            // filtered.
            if (message == first && firstRound != 0 && call.round.value_or(0) < firstRound)
                continue;
            record(call);
            for (const ToolCall &change : call.subagentChanges)
                record(change);
        }
    return snapshots;
}

}  // namespace

std::vector<FileSnapshot> FileSnapshot::since(const std::vector<ChatMessage> &messages, qsizetype index, qint64 round) {
    if (index < 0 || index >= static_cast<qsizetype>(messages.size()))
        return {};
    return firstSnapshots(messages.begin() + index, messages.end(), round);
}

std::vector<FileSnapshot> FileSnapshot::since(const MessageList &messages, qsizetype index, qint64 round) {
    if (index < 0 || index >= static_cast<qsizetype>(messages.size()))
        return {};
    return firstSnapshots(messages.begin() + index, messages.end(), round);
}

std::vector<FileSnapshot> FileSnapshot::before(const std::vector<ChatMessage> &messages) {
    return firstSnapshots(messages.begin(), messages.end(), 0);
}

}  // namespace pelto
