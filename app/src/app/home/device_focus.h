#pragma once
// How often the agent's tools have acted on each device the user can watch beside the chat: the
// iOS Simulator, the Android device and the in-app browser. A tool that taps, types or loads a page
// raises its device's count; the home page, seeing a count rise during a reply, brings that device's
// panel forward so the user sees what the agent does.

#include <QObject>
#include <map>

#include "app/home/inspector_items.h"

namespace pelto {

class DeviceFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int count(InspectorPanel device) const;
    // Only the simulator, the Android device and the browser have a count; other panels are ignored.
    void raise(InspectorPanel device);

signals:
    void raised(InspectorPanel device);

private:
    std::map<InspectorPanel, int> counts_;
};

}  // namespace pelto
