/*
 * Turns a chat state and the sidebar's view state into sections and the flat rows that show them.
 * Chats are filtered, sorted, split into archived and others, and grouped; only then are rows laid
 * out, because they refer to sections by index. A snippet is looked up later, from the finished
 * list together with the view state. Titles are taken from the current localization while
 * building, so a list keeps its language until it is built again.
 */
#include "features/chat/ui/sidebar/sidebar_list.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace pelto {

namespace {

// Comparing variants compares the kind of group first, so a date group never equals a project
// group, and collapsed projects have no effect on date sections.
bool holds(const std::vector<SidebarSectionKey> &keys, const SidebarSectionKey &key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

QString dateTitle(ConversationGroup group) {
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (group) {
    case ConversationGroup::pinned:
        return l10n.sidebarPinned();
    case ConversationGroup::today:
        return l10n.sidebarToday();
    case ConversationGroup::yesterday:
        return l10n.sidebarYesterday();
    case ConversationGroup::previous7Days:
        return l10n.sidebarPrevious7Days();
    case ConversationGroup::previous30Days:
        return l10n.sidebarPrevious30Days();
    // Leaves the switch for the shared return below, so the function returns a title on every path
    // while the switch needs no default.
    case ConversationGroup::older:
        break;
    }
    return l10n.sidebarOlder();
}

// Pinned is tested first, so a pinned group gets that title whatever its folder. The folder is
// read only once it is known to be set.
QString projectTitle(const ProjectGroup &group) {
    if (group.pinned)
        return AppLocalizations::current().sidebarPinned();
    if (!group.folder)
        return AppLocalizations::current().sidebarNoProject();
    return folderName(*group.folder);
}

}  // namespace

// The key has just two alternatives, so when it is not a date group the std::get below finds a
// project group.
bool SidebarSection::isPinned() const {
    if (const auto *date = std::get_if<ConversationGroup>(&key))
        return *date == ConversationGroup::pinned;
    return std::get<ProjectGroup>(key).pinned;
}

bool SidebarViewState::isCollapsed(const SidebarSectionKey &key) const { return holds(collapsed, key); }
bool SidebarViewState::isExpanded(const SidebarSectionKey &key) const { return holds(expanded, key); }

std::vector<ConversationPtr> SidebarList::visibleChats() const {
    std::vector<ConversationPtr> chats;
    for (const SidebarRow &row : rows)
        if (row.kind == SidebarRowKind::chat)
            chats.push_back(row.chat);
    return chats;
}

// An empty query matches every chat, since each title contains the empty string. The stored hits
// are compared with the query exactly as typed: hits for "deploy" do not count for "Deploy",
// though titles and loaded messages match in either case.
bool matchesSidebarSearch(const Conversation &chat, const QString &query, const SidebarViewState &view) {
    const QString lowered = query.toLower();
    if (chat.title.toLower().contains(lowered))
        return true;
    for (const ChatMessage &message : chat.messages)
        if (message.lowercaseText().contains(lowered))
            return true;
    return query == view.hitsQuery && view.messageHits.contains(chat.id);
}

void pruneChecked(QSet<QString> &checked, const ChatState &state) {
    if (checked.isEmpty())
        return;
    // Collects the ids that remain instead of erasing from the set. Archived chats and chats
    // hidden by a search still exist in the state, so they stay checked.
    QSet<QString> present;
    for (const ConversationPtr &chat : state.conversations)
        if (checked.contains(chat->id))
            present.insert(chat->id);
    checked = std::move(present);
}

SidebarList buildSidebarList(const ChatState &state, const SidebarViewState &view, const SidebarListOptions &options) {
    SidebarList list;
    list.grouping = options.grouping;
    list.query = view.query();
    list.searching = !list.query.isEmpty();

    std::vector<ConversationPtr> listed;
    listed.reserve(state.conversations.size());
    for (const ConversationPtr &chat : state.conversations) {
        if (chat->coordinator)
            continue;
        // Set after the coordinator test but before the search, so a search without matches can be
        // told from a sidebar without chats.
        list.anyChat = true;
        if (!list.searching || matchesSidebarSearch(*chat, list.query, view))
            listed.push_back(chat);
    }
    std::vector<ConversationPtr> others;
    others.reserve(listed.size());
    // Sorting before the split gives archived chats the same order as the rest.
    for (const ConversationPtr &chat : sortConversations(listed, options.sort))
        (chat->archived ? list.archived : others).push_back(chat);

    // The grouped chats are moved into their sections. The last field marks project sections; date
    // sections leave it false, which later exempts them from collapsing and from the cut.
    if (options.grouping == SidebarGrouping::project) {
        for (auto &[group, chats] : groupConversationsByProject(others, options.sort, options.chatFoldersRoot))
            list.sections.push_back({group, projectTitle(group), std::move(chats), group.folder, true});
    } else {
        for (auto &[group, chats] : groupConversations(others, options.now, options.sort))
            list.sections.push_back({group, dateTitle(group), std::move(chats), std::nullopt, false});
    }

    // Only the open chat depends on the chat page being shown. The cut below looks at the selected
    // id either way.
    if (options.chatPageShown)
        list.openChat = state.selectedId;
    // The pin zone stands in for a missing pinned section while dragging, and it is added before
    // any section so that it comes first.
    list.dragOn = options.docked && !list.searching && view.checked.isEmpty();
    if (list.dragOn && view.dragging &&
        !std::any_of(list.sections.begin(), list.sections.end(), [](const SidebarSection &s) { return s.isPinned(); }))
        list.rows.push_back({SidebarRowKind::pinZone, -1, nullptr, false});

    for (size_t index = 0; index < list.sections.size(); ++index) {
        const SidebarSection &section = list.sections[index];
        // Rows hold an index and not a pointer, so they stay valid when the list is copied or
        // moved.
        const int sectionIndex = int(index);
        list.rows.push_back({SidebarRowKind::section, sectionIndex, nullptr, false});
        if (section.isPinned())
            for (const ConversationPtr &chat : section.chats)
                list.pinnedIds << chat->id;
        auto addChats = [&](size_t count) {
            for (size_t i = 0; i < count; ++i)
                list.rows.push_back({SidebarRowKind::chat, sectionIndex, section.chats[i], false});
        };
        const size_t n = section.chats.size();
        // These sections show all their chats, and leaving here also skips the collapsed state: a
        // search must show matches inside collapsed projects.
        if (!section.project || list.searching || section.isPinned()) {
            addChats(n);
            continue;
        }
        // The header is already in the rows, so a collapsed project keeps it and adds nothing,
        // even when it holds the selected chat.
        if (view.isCollapsed(section.key))
            continue;
        std::optional<size_t> selected;
        if (state.selectedId)
            for (size_t i = 0; i < n && !selected; ++i)
                if (section.chats[i]->id == *state.selectedId)
                    selected = i;
        // With seven chats, a selection at index 4 keeps the cut, giving five chats and a "Show
        // more" row. At index 5 the cut would hide the selected chat, so all seven are shown
        // without that row. Six chats are never cut, since five and a "Show more" row would take
        // just as much room.
        if (n > kSidebarLongSection && (!selected || *selected < kSidebarShownChats)) {
            const bool expanded = view.isExpanded(section.key);
            addChats(expanded ? n : kSidebarShownChats);
            list.rows.push_back({SidebarRowKind::showMore, sectionIndex, nullptr, expanded});
        } else {
            addChats(n);
        }
    }

    // The header appears even while its chats are hidden. Archived rows carry section -1, so code
    // that looks up a row's section must check for it first.
    if (!list.archived.empty()) {
        list.rows.push_back({SidebarRowKind::archivedHeader, -1, nullptr, false});
        if (view.showArchived || list.searching)
            for (const ConversationPtr &chat : list.archived)
                list.rows.push_back({SidebarRowKind::chat, -1, chat, false});
    }
    return list;
}

std::optional<SearchSnippet> sidebarSnippetOf(const Conversation &chat, const SidebarList &list,
                                              const SidebarViewState &view) {
    // The list can be older than the view state, so its query has to equal that of the hits;
    // otherwise a row could show a snippet for other text.
    if (!list.searching || list.query != view.hitsQuery || chat.title.toLower().contains(list.query.toLower()))
        return std::nullopt;
    const auto hit = view.messageHits.find(chat.id);
    if (hit == view.messageHits.end())
        return std::nullopt;
    return hit->second;
}

}  // namespace pelto
