#pragma once
// The panels the inspector hosts and the entries of its tab list. Which panels are offered, and
// which one is open, the page decides; this file knows their names, glyphs, groups and tooltips,
// and how many tabs fit a bar of a given width.

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/home/shown_features.h"
#include "app/shortcuts/app_shortcut.h"

namespace pelto {

enum class InspectorPanel { session, files, changes, history, browser, simulator, android, computer };

std::span<const InspectorPanel> allInspectorPanels();
// The panel's name as the layout and the page's side panels spell it ("files").
QString inspectorPanelName(InspectorPanel panel);
std::optional<InspectorPanel> inspectorPanelNamed(const QString &name);
std::optional<AppShortcut> inspectorPanelShortcut(InspectorPanel panel);
QString inspectorPanelLabel(InspectorPanel panel);
char16_t inspectorPanelGlyph(InspectorPanel panel);
// Session to history are the first group, the devices and the browser the second.
bool inSecondGroup(InspectorPanel panel);

// One entry of the inspector's tab list or the top bar's panel menu.
struct PanelItem {
    char16_t icon = 0;
    std::optional<InspectorPanel> id;  // none for entries that are not inspector panels
    QString label;
    std::function<void()> onToggle;
    bool open = false;
    std::optional<char16_t> selectedIcon;
    QString tooltip;
};

// Per panel: whether it is open, and its toggle when the page offers it.
struct PanelToggle {
    bool open = false;
    std::function<void()> toggle;
};

// The tab list in panel order. Session, files, changes and computer use only with a toggle; history
// always; the browser with a toggle when open or shown; the devices when open or shown.
std::vector<PanelItem> inspectorItems(const std::function<PanelToggle(InspectorPanel)> &toggles,
                                      const ShownFeatures &shown);

// How a bar `width` wide shares its items between tab buttons and the "More" menu.
struct InspectorTabFit {
    std::vector<int> buttons;  // item indices, in the order drawn
    std::vector<int> more;     // item indices, in item order
};
InspectorTabFit fitInspectorTabs(const std::vector<PanelItem> &items, qreal width);

}  // namespace pelto
