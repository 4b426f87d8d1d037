#pragma once
// The sidebar's chat list as one flat sequence of rows: section headers, chats, "Show more" rows, the
// archived header and the pin zone. Built from a state snapshot and what the sidebar keeps in
// memory, without views, so it can be checked and measured on its own; the painted list shows it.

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <map>
#include <variant>

#include "features/chat/chat_search.h"
#include "features/chat/ui/sidebar/conversation_grouping.h"

namespace pelto {

// A section's key is its group itself, so a collapsed project stays collapsed while its chats change.
using SidebarSectionKey = std::variant<ConversationGroup, ProjectGroup>;

struct SidebarSection {
    SidebarSectionKey key;
    QString title;
    std::vector<ConversationPtr> chats;  // all of them, also those the section hides
    std::optional<QString> folder;
    bool project = false;  // a section of project grouping

    bool isPinned() const;
};

enum class SidebarRowKind { section, chat, showMore, archivedHeader, pinZone };

struct SidebarRow {
    SidebarRowKind kind = SidebarRowKind::chat;
    int section = -1;       // a header's or "Show more" row's section
    ConversationPtr chat;   // a chat row's chat
    bool expanded = false;  // a "Show more" row whose section shows all of its chats
};

// What the sidebar keeps while it lives; none of it is stored.
struct SidebarViewState {
    QString searchText;
    std::map<QString, SearchSnippet> messageHits;
    QString hitsQuery;
    std::vector<SidebarSectionKey> collapsed;
    std::vector<SidebarSectionKey> expanded;
    QSet<QString> checked;
    bool showArchived = false;
    bool dragging = false;

    // The search text trimmed; the sidebar searches while it is not empty.
    QString query() const { return searchText.trimmed(); }
    bool isCollapsed(const SidebarSectionKey &key) const;
    bool isExpanded(const SidebarSectionKey &key) const;
};

struct SidebarListOptions {
    SidebarGrouping grouping = SidebarGrouping::project;
    SidebarSort sort = SidebarSort::updated;
    QDateTime now;
    bool docked = true;
    bool chatPageShown = true;
    std::optional<QString> chatFoldersRoot;
};

struct SidebarList {
    std::vector<SidebarSection> sections;
    std::vector<SidebarRow> rows;
    std::vector<ConversationPtr> archived;
    std::optional<QString> openChat;
    SidebarGrouping grouping = SidebarGrouping::project;
    bool searching = false;
    bool dragOn = false;
    bool anyChat = false;   // a chat that is not a coordinator chat exists
    QStringList pinnedIds;  // in shown order
    QString query;

    // The chat rows in list order.
    std::vector<ConversationPtr> visibleChats() const;
};

// A section of project grouping with more chats than this shows its first `kSidebarShownChats`.
inline constexpr size_t kSidebarLongSection = 6;
inline constexpr size_t kSidebarShownChats = 5;

// Whether the chat is listed for the query: its title or a message in memory holds it (ignoring
// case), or the last message search for this very query found it.
bool matchesSidebarSearch(const Conversation &chat, const QString &query, const SidebarViewState &view);
// Drops from `checked` every id that no chat of the state has any more.
void pruneChecked(QSet<QString> &checked, const ChatState &state);
SidebarList buildSidebarList(const ChatState &state, const SidebarViewState &view, const SidebarListOptions &options);
// The snippet a chat row shows: only for a message match of the current query, never when the title
// matches already.
std::optional<SearchSnippet> sidebarSnippetOf(const Conversation &chat, const SidebarList &list,
                                              const SidebarViewState &view);

}  // namespace pelto
