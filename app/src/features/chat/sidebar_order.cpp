/*
 * Translates the grouping and sort choices to their stored names and back.
 */
#include "features/chat/sidebar_order.h"

namespace pelto {

QString sidebarGroupingName(SidebarGrouping grouping) {
    return grouping == SidebarGrouping::date ? QStringLiteral("date") : QStringLiteral("project");
}

QString sidebarSortName(SidebarSort sort) {
    switch (sort) {
    case SidebarSort::created:
        return QStringLiteral("created");
    case SidebarSort::title:
        return QStringLiteral("title");
    // Leaves the switch for the shared return below, which also gives "updated" for a value
    // outside the enum.
    case SidebarSort::updated:
        break;
    }
    return QStringLiteral("updated");
}

std::optional<SidebarGrouping> sidebarGroupingFromName(const QString &name) {
    // Compares with the names the function above writes, so both directions agree. A new member
    // must be added to this list to be readable.
    for (SidebarGrouping grouping : {SidebarGrouping::date, SidebarGrouping::project})
        if (sidebarGroupingName(grouping) == name)
            return grouping;
    return std::nullopt;
}

std::optional<SidebarSort> sidebarSortFromName(const QString &name) {
    // As with the grouping, a member missing from this list would be stored but not read back.
    for (SidebarSort sort : {SidebarSort::updated, SidebarSort::created, SidebarSort::title})
        if (sidebarSortName(sort) == name)
            return sort;
    return std::nullopt;
}

}  // namespace pelto
