#pragma once
// How the sidebar orders its chats, under "sidebar_sort.v1": the member's name, `updated` by default
// and for any text that names no member.

#include "features/chat/sidebar_order.h"
#include "features/settings/preference_controller.h"

namespace pelto {

class SidebarSortController : public PreferenceController {
    Q_OBJECT

public:
    explicit SidebarSortController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    SidebarSort state() const { return state_; }
    // Publishes at once; the task completes when the value is stored.
    QCoro::Task<void> setSort(SidebarSort sort);

private:
    SidebarSort state_ = SidebarSort::updated;
};

}  // namespace pelto
