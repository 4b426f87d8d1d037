/*
 * Reads the grouping once at construction and from then on keeps it in memory, signalling and
 * storing changes.
 */
#include "features/chat/sidebar_grouping_controller.h"

namespace pelto {

SidebarGroupingController::SidebarGroupingController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("sidebar_grouping.v1"), parent) {
    if (const std::optional<Json> value = stored(); value && value->is_string())
        state_ = sidebarGroupingFromName(value->get<QString>()).value_or(SidebarGrouping::project);
}

QCoro::Task<void> SidebarGroupingController::setGrouping(SidebarGrouping grouping) {
    state_ = grouping;
    // The state is set before the signal, so listeners that call state() get the new grouping.
    emit changed();
    return store(Json(sidebarGroupingName(grouping)));
}

}  // namespace pelto
