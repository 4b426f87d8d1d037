#pragma once
// How the sidebar sections its chats, under "sidebar_grouping.v1": the member's name, `project` by
// default and for any text that names no member.

#include "features/chat/sidebar_order.h"
#include "features/settings/preference_controller.h"

namespace pelto {

class SidebarGroupingController : public PreferenceController {
    Q_OBJECT

public:
    explicit SidebarGroupingController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    SidebarGrouping state() const { return state_; }
    // Publishes at once; the task completes when the value is stored.
    QCoro::Task<void> setGrouping(SidebarGrouping grouping);

private:
    SidebarGrouping state_ = SidebarGrouping::project;
};

}  // namespace pelto
