#pragma once
// The part of the chat state the home page lays itself out from. Two projections are equal while
// nothing the page shows differs, so a streamed token, which changes only the last message's text,
// never rebuilds the page; the transcript and the sidebar follow the chat state themselves.

#include <memory>

#include "features/chat/chat_state.h"

namespace pelto {

struct PageChatState {
    std::shared_ptr<const ChatState> state;

    bool operator==(const PageChatState &other) const;
};

}  // namespace pelto
