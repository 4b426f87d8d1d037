#include "app/home/device_focus.h"

namespace pelto {

int DeviceFocus::count(InspectorPanel device) const {
    const auto found = counts_.find(device);
    return found == counts_.end() ? 0 : found->second;
}

void DeviceFocus::raise(InspectorPanel device) {
    if (device != InspectorPanel::simulator && device != InspectorPanel::android && device != InspectorPanel::browser)
        return;
    ++counts_[device];
    emit raised(device);
}

}  // namespace pelto
