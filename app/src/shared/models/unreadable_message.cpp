#include "shared/models/unreadable_message.h"

#include <QHash>
#include <cstdlib>
#include <unordered_map>

namespace pelto {

namespace {

bool sameMessage(const std::shared_ptr<const ChatMessage> &a, const std::shared_ptr<const ChatMessage> &b) {
    return a == b || (a && b && *a == *b);
}

size_t roughKey(const ChatMessage &message) { return qHash(message.text, static_cast<size_t>(message.role)); }

// The messages by a cheap key, so that finding each anchor costs no pass over the whole list.
class MessageIndex {
public:
    explicit MessageIndex(const std::vector<ChatMessage> &messages) : messages_(messages) {
        byKey_.reserve(messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
            byKey_.emplace(roughKey(messages[i]), static_cast<qsizetype>(i));
    }

    // The position of a message equal to `wanted`, the one nearest to `hint` when there are several
    // (two identical messages can only be told apart by where they are); -1 when there is none.
    qsizetype find(const ChatMessage &wanted, qsizetype hint) const {
        qsizetype best = -1;
        const auto [first, last] = byKey_.equal_range(roughKey(wanted));
        for (auto it = first; it != last; ++it) {
            const qsizetype at = it->second;
            if ((best < 0 || std::abs(at - hint) < std::abs(best - hint)) && messages_[at] == wanted)
                best = at;
        }
        return best;
    }

private:
    const std::vector<ChatMessage> &messages_;
    std::unordered_multimap<size_t, qsizetype> byKey_;
};

}  // namespace

bool UnreadableMessage::operator==(const UnreadableMessage &o) const {
    return index == o.index && stored == o.stored && reason == o.reason && sameMessage(after, o.after) &&
           sameMessage(before, o.before);
}

std::vector<qsizetype> unreadablePlaces(const std::vector<ChatMessage> &messages,
                                        const std::vector<UnreadableMessage> &unreadable) {
    std::vector<qsizetype> places;
    if (unreadable.empty())
        return places;
    places.reserve(unreadable.size());
    const MessageIndex index(messages);
    const auto count = static_cast<qsizetype>(messages.size());
    for (const UnreadableMessage &item : unreadable) {
        if (!item.after) {
            places.push_back(0);  // nothing was before it, and nothing can come between it and a reply there
            continue;
        }
        const qsizetype anchor = index.find(*item.after, item.index - 1);
        if (anchor < 0) {
            places.push_back(count);
            continue;
        }
        qsizetype place = anchor + 1;
        const bool sameFollower = place == count ? !item.before : item.before && messages[place] == *item.before;
        if (!sameFollower)
            while (place < count && messages[place].role == ChatRole::model)
                ++place;
        places.push_back(place);
    }
    return places;
}

}  // namespace pelto
