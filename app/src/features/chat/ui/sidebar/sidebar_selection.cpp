/*
 * Works out what a tap on a chat row does to the set of checked chats, and returns true only for a
 * plain tap that leaves nothing checked. Shift checks a range that starts at the anchor, the last
 * chat tapped on its own.
 */
#include "features/chat/ui/sidebar/sidebar_selection.h"

#include <algorithm>

namespace pelto {

namespace {

std::optional<size_t> positionOf(const std::vector<ConversationPtr> &visible, const std::optional<QString> &id) {
    if (!id)
        return std::nullopt;
    const auto found =
        std::find_if(visible.begin(), visible.end(), [&](const ConversationPtr &chat) { return chat->id == *id; });
    if (found == visible.end())
        return std::nullopt;
    return size_t(found - visible.begin());
}

}  // namespace

void toggleSidebarChat(SidebarSelection &selection, const QString &chatId) {
    if (!selection.checked.remove(chatId))
        selection.checked.insert(chatId);
    selection.anchor = chatId;
}

bool tapSidebarChat(SidebarSelection &selection, const SidebarTap &tap) {
    // Outside the docked sidebar, a plain tap toggles the chat once something is checked.
    if (!tap.shift && !tap.toggle && (selection.checked.isEmpty() || tap.docked)) {
        selection.checked.clear();
        selection.anchor = tap.chatId;
        return true;
    }
    // The first modified tap takes in the open chat: with A open, a toggle tap on C checks both.
    if (selection.checked.isEmpty() && tap.openChat && *tap.openChat != tap.chatId &&
        positionOf(tap.visible, tap.openChat)) {
        selection.checked.insert(*tap.openChat);
        selection.anchor = tap.openChat;
    }
    const std::optional<size_t> from = positionOf(tap.visible, selection.anchor);
    const std::optional<size_t> to = positionOf(tap.visible, tap.chatId);
    // The anchor stays put, so another shift tap spans from the same chat. Without a visible
    // anchor, the tap just toggles.
    if (tap.shift && from && to) {
        if (!tap.toggle)
            selection.checked.clear();
        for (size_t i = std::min(*from, *to); i <= std::max(*from, *to); ++i)
            selection.checked.insert(tap.visible[i]->id);
        return false;
    }
    toggleSidebarChat(selection, tap.chatId);
    return false;
}

}  // namespace pelto
