#pragma once
// The sidebar's order and sections: how chats are sorted, cut into day or project sections, and how
// pinned chats line up. Pure functions over chat records, so the previous-chat and next-chat keys
// walk exactly the order the list shows.

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/sidebar_order.h"

namespace pelto {

// In the order of the sections on screen.
enum class ConversationGroup { pinned, today, yesterday, previous7Days, previous30Days, older };

// The key of a project section: the pinned section, a project folder, or the chats without one.
// Folders compare as exact strings, so "/work/app" and "/work/app/" are two sections.
struct ProjectGroup {
    bool pinned = false;
    std::optional<QString> folder;

    bool operator==(const ProjectGroup &) const = default;
};
size_t qHash(const ProjectGroup &group, size_t seed = 0) noexcept;

template <typename Key>
using ChatSections = std::vector<std::pair<Key, std::vector<ConversationPtr>>>;

// A new list in the sort's order; the input stays as it is. Ties fall back to the newest update,
// then to the input position, so the result never depends on the sort's stability.
std::vector<ConversationPtr> sortConversations(const std::vector<ConversationPtr> &chats, SidebarSort sort);
// Natural title order: case folded, digit runs compared by value at any length, the raw titles last.
int compareTitles(const QString &a, const QString &b);
// Day sections by calendar day as each time carries it, counted in whole days so a daylight-saving
// change never shifts a chat; the pinned section first, in pinned order.
ChatSections<ConversationGroup> groupConversations(const std::vector<ConversationPtr> &chats, const QDateTime &now,
                                                   SidebarSort sort);
// The section of a chat's time counted back from `now`.
ConversationGroup dateGroupOf(const Conversation &chat, const QDate &today, SidebarSort sort);
// Pinned first, then projects (first seen, or by folder name under the title sort), then the chats
// without a project (none, or a chat's own folder). `chatFoldersRoot` is where chat folders live.
ChatSections<ProjectGroup> groupConversationsByProject(const std::vector<ConversationPtr> &chats, SidebarSort sort,
                                                       const std::optional<QString> &chatFoldersRoot);
ChatSections<ProjectGroup> groupConversationsByProject(const std::vector<ConversationPtr> &chats, SidebarSort sort);
// The folder a chat is listed under: its worktree's repository, else its own folder; none inside a
// chat folder.
std::optional<QString> projectFolderOf(const Conversation &chat, const std::optional<QString> &chatFoldersRoot);
// A just-pinned chat (no pin position) first, then by pin position; ties keep their input order.
std::vector<ConversationPtr> orderPinned(std::vector<ConversationPtr> chats);
// The pinned ids with `chatId` standing in front of the chat now at `slot` of `order` (past the
// end: last). The chat may be new to the order, as one being pinned is.
QStringList pinnedOrderAfterDrop(const QStringList &order, const QString &chatId, qsizetype slot);
// The last name of a path split at "/" and "\"; the path itself when it has none.
QString folderName(const QString &path);

}  // namespace pelto
