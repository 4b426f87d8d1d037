/*
 * Restores the sort choice from its stored name during construction, with no signal; a later
 * change is held in memory and announced through `changed` before its write to the preferences
 * begins.
 */
#include "features/chat/sidebar_sort_controller.h"

namespace pelto {

SidebarSortController::SidebarSortController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("sidebar_sort.v1"), parent) {
    if (const std::optional<Json> value = stored(); value && value->is_string())
        state_ = sidebarSortFromName(value->get<QString>()).value_or(SidebarSort::updated);
}

QCoro::Task<void> SidebarSortController::setSort(SidebarSort sort) {
    state_ = sort;
    emit changed();
    return store(Json(sidebarSortName(sort)));
}

}  // namespace pelto
