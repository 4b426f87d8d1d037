#pragma once
// The app's one table of keyboard shortcuts. Everything that shows or handles one of them (the home
// page's bindings, the menu bar, the palette's key caps, tooltips, the shortcuts dialog) reads it
// from here, so a key is changed in one place.

#include <QString>
#include <span>
#include <vector>

#include "app/shortcuts/shortcut_keys.h"

class QKeyEvent;

namespace pelto {

class AppLocalizations;

enum class ShortcutGroup { general, chat, panels, pages };

enum class AppShortcut {
    commandPalette,
    goToFile,
    searchChats,
    showAttention,
    settings,
    showShortcuts,
    newChat,
    previousChat,
    nextChat,
    focusComposer,
    stop,
    cycleMode,
    copyLastReply,
    chooseModel,
    toggleSidebar,
    toggleTerminal,
    toggleInspector,
    toggleSession,
    toggleFiles,
    toggleChanges,
    toggleHistory,
    toggleBrowser,
    toggleSimulator,
    toggleAndroid,
    showBoard,
    showArtifacts,
    showMedia,
    showScheduled,
    showComputers,
    showAgent,
};

// Every member in table order.
std::span<const AppShortcut> allAppShortcuts();
std::span<const ShortcutGroup> allShortcutGroups();
ShortcutGroup shortcutGroup(AppShortcut shortcut);
// The member's name as the table spells it ("commandPalette").
QString shortcutName(AppShortcut shortcut);
// Every combination of the table, for this system or not, in table order.
std::span<const ShortcutKeys> allKeysOf(AppShortcut shortcut);
// The combinations that apply here, in table order; the first is the main one.
std::vector<ShortcutKeys> keysFor(AppShortcut shortcut);
// The main combination's hint, such as "Ctrl+Shift+P".
QString shortcutHint(AppShortcut shortcut);
// Whether one of the combinations that apply here accepts the event.
bool shortcutAccepts(AppShortcut shortcut, const QKeyEvent &event);

// The label in the app's current language, and in a given table's language.
QString shortcutLabel(AppShortcut shortcut);
QString shortcutLabelIn(AppShortcut shortcut, const AppLocalizations &table);
// The English label while the app shows another language, so English words still find a palette
// entry; empty while the app is in English.
QString shortcutEnglishLabel(AppShortcut shortcut);
QString shortcutGroupTitle(ShortcutGroup group);

// "Go to file" with goToFile gives "Go to file (Ctrl+P)".
QString tooltipWithShortcut(const QString &text, AppShortcut shortcut);

}  // namespace pelto
