#pragma once
// A stored chat message that could not be read, kept so that saving the conversation again does not
// lose it, and the rule for where it goes when the messages around it have changed since.

#include <QString>
#include <memory>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/chat_message.h"

namespace pelto {

// The message is placed by the readable messages that were next to it, not by its number: edits,
// retries and branch switches change the list under it, and a number would then point between a
// question and its new answer.
struct UnreadableMessage {
    qsizetype index = 0;  // its position in the stored list
    Json stored;
    QString reason;  // the read failure's sentence
    // The readable messages around it as they were read: it belongs after `after` (none: it came
    // first) and was followed by `before` (none: it came last). One run of unreadable messages
    // shares them.
    std::shared_ptr<const ChatMessage> after;
    std::shared_ptr<const ChatMessage> before;

    bool operator==(const UnreadableMessage &other) const;
};

// Where each unreadable message goes when `messages` are written, as the number of readable
// messages before it; one place per unreadable message, in their order.
//
// One that came first stays first. One whose neighbours are both still next to each other keeps its
// place. One whose anchor is still in the list but now followed by something else goes after the
// anchor and after the replies that follow it, so it never comes between a message and its answer.
// One whose anchor is not in the list (it went into a stored branch, or was taken back) goes at the
// end, where nothing follows it; should the anchor come back (a switch back to its branch), so does
// the message. Nothing is ever left out of the file, so a later version of the app or a repair can
// still read it.
std::vector<qsizetype> unreadablePlaces(const std::vector<ChatMessage> &messages,
                                        const std::vector<UnreadableMessage> &unreadable);

}  // namespace pelto
