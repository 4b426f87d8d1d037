/*
 * Keeps alternative versions of a conversation from one message on, without changing the message
 * it is called on. A branching message stores the versions other than the current one, plus the
 * position the current one takes among them. Adding or switching a version first rebuilds the
 * current one from the tail, slots it into the stored ones for a full ordered list, then hangs
 * that list, less a chosen version, on the new head.
 */
#include <algorithm>

#include "shared/models/changed_file.h"
#include "shared/models/chat_message.h"

namespace pelto {

namespace {

// This message without branches, followed by the rest of the current version.
std::vector<ChatMessage> currentVersion(const ChatMessage &head, const std::vector<ChatMessage> &tail) {
    std::vector<ChatMessage> version;
    version.reserve(std::max<size_t>(tail.size(), 1));
    // The head stands in for the tail's first element, stripped so that a stored version doesn't
    // carry its siblings inside it.
    version.push_back(head.withoutBranches());
    if (!tail.empty())
        version.insert(version.end(), tail.begin() + 1, tail.end());
    return version;
}

}  // namespace

ChatMessage ChatMessage::withBranches(std::vector<std::vector<ChatMessage>> branches, qint64 index) const {
    ChatMessage message = *this;
    message.otherBranches = std::move(branches);
    message.branchIndex = index;
    return message;
}

ChatMessage ChatMessage::withoutBranches() const { return withBranches({}, 0); }

std::vector<std::vector<ChatMessage>> ChatMessage::branches(const std::vector<ChatMessage> &current) const {
    // A stored index out of range (a damaged file) puts the current version at the nearest end.
    const auto at = static_cast<size_t>(std::clamp<qint64>(branchIndex, 0, static_cast<qint64>(otherBranches.size())));
    std::vector<std::vector<ChatMessage>> all;
    all.reserve(otherBranches.size() + 1);
    all.insert(all.end(), otherBranches.begin(), otherBranches.begin() + at);
    all.push_back(current);
    all.insert(all.end(), otherBranches.begin() + at, otherBranches.end());
    return all;
}

std::vector<ChatMessage> ChatMessage::branchWith(const std::vector<ChatMessage> &tail,
                                                 const ChatMessage &message) const {
    auto all = branches(currentVersion(*this, tail));
    // Read before the move empties `all`; the new message takes the place after the last version.
    const auto count = static_cast<qint64>(all.size());
    return {message.withBranches(std::move(all), count)};
}

std::vector<ChatMessage> ChatMessage::switchBranch(const std::vector<ChatMessage> &tail, qint64 index) const {
    auto all = branches(currentVersion(*this, tail));
    if (index < 0 || index >= static_cast<qint64>(all.size()) || index == branchIndex || all[index].empty())
        return tail;
    std::vector<ChatMessage> chosen = std::move(all[index]);
    // With versions a, b, c and index 1, a and c remain, and 1 is where b belongs among them.
    all.erase(all.begin() + index);
    std::vector<ChatMessage> result;
    result.reserve(chosen.size());
    result.push_back(chosen.front().withBranches(std::move(all), index));
    result.insert(result.end(), std::make_move_iterator(chosen.begin() + 1), std::make_move_iterator(chosen.end()));
    return result;
}

std::vector<qint64> ChatMessage::checkpointRounds() const {
    std::vector<qint64> rounds;
    for (const ToolCall &call : toolCalls)
        if (call.round && std::find(rounds.begin(), rounds.end(), *call.round) == rounds.end() &&
            ChangedFile::changedBy(call))
            rounds.push_back(*call.round);
    std::sort(rounds.begin(), rounds.end());
    // The lowest round goes: changes in rounds 1, 3, 3 and 2 give 2 and 3.
    if (!rounds.empty())
        rounds.erase(rounds.begin());
    return rounds;
}

}  // namespace pelto
