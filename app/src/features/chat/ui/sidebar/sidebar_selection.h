#pragma once
// How clicks build the sidebar's selection of chats. A plain click opens a chat; Ctrl toggles one;
// Shift takes the range from the anchor (the chat last opened or toggled), Ctrl+Shift adds it. The
// selection is not the open chat: Ctrl-clicking a second chat while one is open selects both.

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "features/chat/chat_state.h"

namespace pelto {

struct SidebarSelection {
    QSet<QString> checked;
    std::optional<QString> anchor;
};

struct SidebarTap {
    QString chatId;
    std::vector<ConversationPtr> visible;  // the chat rows in list order
    std::optional<QString> openChat;
    bool shift = false;
    bool toggle = false;  // the toggle modifier (Ctrl) was held
    bool docked = true;
};

// Applies a click on a chat row; true when the chat is to be opened (the selection then is empty).
// In the drawer a plain click with chats selected toggles the chat instead, as there is no other
// way to pick several with a finger.
bool tapSidebarChat(SidebarSelection &selection, const SidebarTap &tap);
// A long press: the chat toggled and made the anchor.
void toggleSidebarChat(SidebarSelection &selection, const QString &chatId);

}  // namespace pelto
