#pragma once
// Which side panel the home page shows beside the chat, and the sizes of the inspector and the
// bottom terminal. One side panel at a time: a user's toggle opens or closes it; a device panel the
// model brings forward during a reply gives way, when the reply ends, to the panel the user had
// open; and a device panel the user closed during a reply is not brought forward again by it.

#include <optional>
#include <set>
#include <utility>

#include "app/home/inspector_items.h"

namespace pelto {

inline constexpr int kInspectorHandleWidth = 5;
inline constexpr int kInspectorLeastWidth = 340;
inline constexpr int kInspectorDefaultMost = 520;
inline constexpr int kChatPaneRoom = 640;
inline constexpr int kChatPaneLeast = 360;
// A drag that would leave the inspector narrower than this closes it.
inline constexpr int kInspectorClosesBelow = 220;

inline constexpr int kTerminalDefaultHeight = 280;
inline constexpr int kTerminalLeastHeight = 120;
// The top bar and the least room the chat keeps above a tall terminal.
inline constexpr int kTerminalRoomAbove = 52 + 200;

// The inspector's width in a window `windowWidth` wide: the width the user chose, else as much as
// leaves the chat 640 (at most 520); never under 340, and a chosen width leaves the chat 360.
int inspectorWidthFor(int windowWidth, bool sidebarShownInline, std::optional<double> chosen);
int terminalPanelHeightFor(std::optional<int> chosen, int windowHeight);

// The simulator, the Android device, the browser and computer use: panels the model may show.
bool isDevicePanel(InspectorPanel panel);

class SidePanelModel {
public:
    std::optional<InspectorPanel> shown() const { return shown_; }
    bool declined(InspectorPanel panel) const { return declined_.count(panel) != 0; }
    std::optional<std::pair<InspectorPanel, InspectorPanel>> handBack() const { return handBack_; }

    // A user's toggle: closes `panel` when it shows, else opens it (`show` only ever opens).
    // `generating`: the selected chat is writing a reply. True when the panel is now open.
    bool toggle(InspectorPanel panel, bool generating, bool show = false);
    // The panel's own close; nothing when another panel shows.
    void close(InspectorPanel panel, bool generating);
    // The inspector's close: whatever shows goes.
    void closeAll(bool generating);
    // The model acted on a device: its panel comes forward unless it shows already or the user
    // closed it during this reply. True when it came forward.
    bool modelShows(InspectorPanel panel);
    // The selected chat's reply ended: the user may be shown declined panels again, and the panel
    // the model replaced returns unless the user moved on or a device fills the chat pane.
    void replyEnded(bool deviceInFullView);
    void chatChanged();
    // The layout restored at start: only the panels that need no device.
    void restore(InspectorPanel panel);

private:
    void closing(InspectorPanel panel, bool generating);

    std::optional<InspectorPanel> shown_;
    std::set<InspectorPanel> declined_;
    // (the panel before the model's, the model's panel)
    std::optional<std::pair<InspectorPanel, InspectorPanel>> handBack_;
};

}  // namespace pelto
