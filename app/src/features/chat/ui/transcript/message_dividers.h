#pragma once
// Which dividers stand above a transcript row: the day a message starts and the model a reply
// switched to. Both read only the messages around the row, so a row can be measured without the
// rows between it and the ones already built.

#include <QDateTime>
#include <QString>
#include <optional>

#include "shared/models/message_list.h"

namespace pelto {

// Both times in local time fall on the same calendar day.
bool isSameDay(const QDateTime &a, const QDateTime &b);

// The sent time of message `index` when it begins a new local day, counting only messages that
// carry a sent time; the first timed message of a chat always begins one. None for an untimed
// message or an index outside the list.
std::optional<QDateTime> dayStartingAt(const MessageList &messages, std::size_t index);

// The model a reply switched to, shown above the user message that led to it (or above a reply
// that follows another reply); none for a chat's first reply or when the model stayed the same.
std::optional<QString> modelSwitchAt(const MessageList &messages, std::size_t index);

}  // namespace pelto
