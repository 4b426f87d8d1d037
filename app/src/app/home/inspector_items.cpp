/*
 * Holds the fixed facts about each panel and turns the page's state into a tab list.
 * inspectorItems asks for each panel's toggle, drops the panels not on offer and fills in the rest
 * from the table. fitInspectorTabs then splits such a list by width into tab buttons and menu
 * entries, as indices into the same list, so a fit is valid only for the items it was computed
 * from.
 */
#include "app/home/inspector_items.h"

#include <array>
#include <cmath>

#include "l10n/app_localizations.h"

namespace pelto {

namespace {

struct PanelInfo {
    InspectorPanel panel;
    const char *name;
    std::optional<AppShortcut> shortcut;
    char16_t glyph;
};

// Looked up by the enum's value, so the rows must stay in the enum's order; a swapped pair would
// give both panels the wrong name, shortcut and glyph.
constexpr std::array<PanelInfo, 8> kPanels = {{
    {InspectorPanel::session, "session", AppShortcut::toggleSession, 0xE013},
    {InspectorPanel::files, "files", AppShortcut::toggleFiles, 0xE02D},
    {InspectorPanel::changes, "changes", AppShortcut::toggleChanges, 0xE022},
    {InspectorPanel::history, "history", AppShortcut::toggleHistory, 0xE033},
    {InspectorPanel::browser, "browser", AppShortcut::toggleBrowser, 0xE032},
    {InspectorPanel::simulator, "simulator", AppShortcut::toggleSimulator, 0xE04B},
    {InspectorPanel::android, "android", AppShortcut::toggleAndroid, 0xE001},
    {InspectorPanel::computer, "computer", std::nullopt, 0xE04C},
}};

constexpr qreal kTabButton = 34;    // a 32 px tab and the 2 px gap after it
constexpr qreal kBarPadding = 20;   // what the bar's padding leaves out of the width
constexpr qreal kGroupDivider = 9;  // the group divider's slot
constexpr qreal kLabelRoom = 72;    // kept for the open panel's name

}  // namespace

std::span<const InspectorPanel> allInspectorPanels() {
    // Static, so the returned span stays valid after the call. This order is also the order of the
    // tabs.
    static constexpr std::array<InspectorPanel, 8> all = {
        InspectorPanel::session, InspectorPanel::files,     InspectorPanel::changes, InspectorPanel::history,
        InspectorPanel::browser, InspectorPanel::simulator, InspectorPanel::android, InspectorPanel::computer};
    return all;
}

QString inspectorPanelName(InspectorPanel panel) { return QString::fromLatin1(kPanels[std::size_t(panel)].name); }

// Matches the exact spelling, case included; an unknown name gives nullopt.
std::optional<InspectorPanel> inspectorPanelNamed(const QString &name) {
    for (const PanelInfo &info : kPanels)
        if (name == QLatin1String(info.name))
            return info.panel;
    return std::nullopt;
}

std::optional<AppShortcut> inspectorPanelShortcut(InspectorPanel panel) { return kPanels[std::size_t(panel)].shortcut; }

QString inspectorPanelLabel(InspectorPanel panel) { return AppLocalizations::current().inspectorPanel(int(panel)); }

char16_t inspectorPanelGlyph(InspectorPanel panel) { return kPanels[std::size_t(panel)].glyph; }

// Relies on the enum's order: browser and all values after it form the second group.
bool inSecondGroup(InspectorPanel panel) { return int(panel) >= int(InspectorPanel::browser); }

std::vector<PanelItem> inspectorItems(const std::function<PanelToggle(InspectorPanel)> &toggles,
                                      const ShownFeatures &shown) {
    std::vector<PanelItem> items;
    for (InspectorPanel panel : allInspectorPanels()) {
        const PanelToggle toggle = toggles(panel);
        bool listed = false;
        switch (panel) {
        case InspectorPanel::session:
        case InspectorPanel::files:
        case InspectorPanel::changes:
        case InspectorPanel::computer:
            listed = bool(toggle.toggle);
            break;
        // History and the devices can be listed without a toggle, so an item's onToggle may be
        // empty.
        case InspectorPanel::history:
            listed = true;
            break;
        case InspectorPanel::browser:
            listed = toggle.toggle && (toggle.open || shown.contains(AppFeature::browser));
            break;
        case InspectorPanel::simulator:
            listed = toggle.open || shown.contains(AppFeature::simulator);
            break;
        case InspectorPanel::android:
            listed = toggle.open || shown.contains(AppFeature::android);
            break;
        }
        if (!listed)
            continue;
        PanelItem item;
        item.icon = inspectorPanelGlyph(panel);
        item.id = panel;
        item.label = inspectorPanelLabel(panel);
        item.onToggle = toggle.toggle;
        item.open = toggle.open;
        if (panel == InspectorPanel::files)
            item.selectedIcon = char16_t(0xE02E);
        const std::optional<AppShortcut> shortcut = inspectorPanelShortcut(panel);
        item.tooltip = shortcut ? tooltipWithShortcut(item.label, *shortcut) : item.label;
        items.push_back(std::move(item));
    }
    return items;
}

InspectorTabFit fitInspectorTabs(const std::vector<PanelItem> &items, qreal width) {
    const int n = int(items.size());
    std::optional<int> selected;
    bool firstGroup = false, secondGroup = false;
    for (int i = 0; i < n; ++i) {
        // Should several items be open, the first counts. Items without an id belong to neither
        // group.
        if (items[std::size_t(i)].open && !selected)
            selected = i;
        if (items[std::size_t(i)].id)
            (inSecondGroup(*items[std::size_t(i)].id) ? secondGroup : firstGroup) = true;
    }
    // The menu button's slot comes off even when all tabs fit. With both groups, a width of 340
    // leaves 340 - 20 - 34 - 9 = 277.
    qreal room = width - kBarPadding - kTabButton;
    if (firstGroup && secondGroup)
        room -= kGroupDivider;
    int shown = 0;
    // Takes the largest count that fits beside the label: with 277, six tabs need 276 and seven
    // need 310.
    for (int k = n; k >= 1; --k)
        if (k * kTabButton + kLabelRoom <= room) {
            shown = k;
            break;
        }
    // Too narrow for the label and one tab, so the label's room is given up: 97 holds two tabs.
    // Below 34 there are none.
    if (shown == 0 && room >= kTabButton)
        shown = std::min(n, int(std::floor(room / kTabButton)));
    InspectorTabFit fit;
    for (int i = 0; i < shown; ++i)
        fit.buttons.push_back(i);
    // Keeps the open panel among the tabs. With six shown and item 7 open, the buttons are 0 to 4
    // and 7, still ascending, and 5 and 6 go to the menu. Without any button there is no slot to
    // replace, and back() needs one.
    if (selected && *selected >= shown && shown > 0)
        fit.buttons.back() = *selected;
    for (int i = 0; i < n; ++i)
        if (std::find(fit.buttons.begin(), fit.buttons.end(), i) == fit.buttons.end())
            fit.more.push_back(i);
    return fit;
}

}  // namespace pelto
