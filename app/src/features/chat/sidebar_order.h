#pragma once
// How the chat list is cut into sections and ordered. Kept with the chats because the home page's
// previous-chat and next-chat keys follow the same choice as the sidebar.

#include <QString>
#include <optional>

namespace pelto {

enum class SidebarGrouping { date, project };
enum class SidebarSort { updated, created, title };

// The member's name as stored: "date", "project"; "updated", "created", "title".
QString sidebarGroupingName(SidebarGrouping grouping);
QString sidebarSortName(SidebarSort sort);
// The member named exactly `name`; none for any other text, capitalised names included.
std::optional<SidebarGrouping> sidebarGroupingFromName(const QString &name);
std::optional<SidebarSort> sidebarSortFromName(const QString &name);

}  // namespace pelto
