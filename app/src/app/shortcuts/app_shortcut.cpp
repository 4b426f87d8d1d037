/*
 * Holds the table of shortcuts and answers from it which keys a shortcut has, which of them apply
 * on this system, whether a key event matches and what the shortcut is called. Lookups use the
 * enum value as the row number, so the rows must keep the order of AppShortcut. The first
 * applicable combination of a row gives the hint, while the others can still trigger it. Labels
 * come from the localizations, asked for by the row's name.
 */
#include "app/shortcuts/app_shortcut.h"

#include <array>

#include "l10n/app_localizations.h"

namespace pelto {

namespace {

// One row of the table. `name` is also what the localizations are asked with, so changing it
// changes the label lookup; the order of `keys` decides which combination is shown as the main
// one.
struct ShortcutEntry {
    AppShortcut member;
    const char *name;
    ShortcutGroup group;
    std::vector<ShortcutKeys> keys;
};

constexpr KeyPlatforms kAll = KeyPlatforms::all;
constexpr KeyPlatforms kApple = KeyPlatforms::apple;
constexpr KeyPlatforms kOthers = KeyPlatforms::others;

// The flags after the key are command, shift and option, then a fourth that these helpers leave
// off and only combinations written out in the table set.
ShortcutKeys command(Qt::Key key, KeyPlatforms on = kAll) { return {key, true, false, false, false, on}; }
ShortcutKeys shiftCommand(Qt::Key key, KeyPlatforms on = kAll) { return {key, true, true, false, false, on}; }
// Fixed to Apple systems, as `option` is to the others. A row lists both, as showAttention does
// with U, to get one combination on either kind of system.
ShortcutKeys optionCommand(Qt::Key key) { return {key, true, false, true, false, kApple}; }
ShortcutKeys option(Qt::Key key) { return {key, false, false, true, false, kOthers}; }

const std::vector<ShortcutEntry> &table() {
    using G = ShortcutGroup;
    using S = AppShortcut;
    // Order within a row matters. toggleTerminal has command+J before the quote key for Apple and
    // after it for the others, so the main combination is J on Apple and the quote key elsewhere,
    // while both work on either.
    static const std::vector<ShortcutEntry> entries = {
        {S::commandPalette, "commandPalette", G::general, {shiftCommand(Qt::Key_P)}},
        {S::goToFile, "goToFile", G::general, {command(Qt::Key_P)}},
        {S::searchChats, "searchChats", G::general, {command(Qt::Key_K)}},
        {S::showAttention, "showAttention", G::general, {optionCommand(Qt::Key_U), option(Qt::Key_U)}},
        {S::settings, "settings", G::general, {command(Qt::Key_Comma)}},
        {S::showShortcuts, "showShortcuts", G::general, {command(Qt::Key_Slash)}},
        {S::newChat, "newChat", G::chat, {command(Qt::Key_N), shiftCommand(Qt::Key_O)}},
        {S::previousChat, "previousChat", G::chat, {optionCommand(Qt::Key_Up), option(Qt::Key_Up)}},
        {S::nextChat, "nextChat", G::chat, {optionCommand(Qt::Key_Down), option(Qt::Key_Down)}},
        {S::focusComposer, "focusComposer", G::chat, {{Qt::Key_Escape, false, true, false, false, kAll}}},
        {S::stop, "stop", G::chat, {{Qt::Key_Escape, false, false, false, false, kAll}}},
        {S::cycleMode, "cycleMode", G::chat, {{Qt::Key_Tab, false, true, false, false, kAll}}},
        {S::copyLastReply, "copyLastReply", G::chat, {shiftCommand(Qt::Key_C)}},
        {S::chooseModel, "chooseModel", G::chat, {shiftCommand(Qt::Key_L)}},
        {S::toggleSidebar, "toggleSidebar", G::panels, {command(Qt::Key_Backslash), command(Qt::Key_B)}},
        {S::toggleTerminal,
         "toggleTerminal",
         G::panels,
         {command(Qt::Key_J, kApple),
          {Qt::Key_QuoteLeft, false, false, false, true, kAll},
          command(Qt::Key_J, kOthers)}},
        {S::toggleInspector, "toggleInspector", G::panels, {optionCommand(Qt::Key_0), option(Qt::Key_0)}},
        {S::toggleSession, "toggleSession", G::panels, {optionCommand(Qt::Key_1), option(Qt::Key_1)}},
        {S::toggleFiles,
         "toggleFiles",
         G::panels,
         {shiftCommand(Qt::Key_E), optionCommand(Qt::Key_2), option(Qt::Key_2)}},
        {S::toggleChanges,
         "toggleChanges",
         G::panels,
         {{Qt::Key_G, false, true, false, true, kAll}, optionCommand(Qt::Key_3), option(Qt::Key_3)}},
        {S::toggleHistory, "toggleHistory", G::panels, {optionCommand(Qt::Key_4), option(Qt::Key_4)}},
        {S::toggleBrowser, "toggleBrowser", G::panels, {optionCommand(Qt::Key_5), option(Qt::Key_5)}},
        {S::toggleSimulator, "toggleSimulator", G::panels, {optionCommand(Qt::Key_6), option(Qt::Key_6)}},
        {S::toggleAndroid, "toggleAndroid", G::panels, {optionCommand(Qt::Key_7), option(Qt::Key_7)}},
        {S::showBoard, "showBoard", G::pages, {shiftCommand(Qt::Key_B)}},
        {S::showArtifacts, "showArtifacts", G::pages, {shiftCommand(Qt::Key_A)}},
        {S::showMedia, "showMedia", G::pages, {shiftCommand(Qt::Key_M)}},
        {S::showScheduled, "showScheduled", G::pages, {shiftCommand(Qt::Key_S)}},
        {S::showComputers, "showComputers", G::pages, {shiftCommand(Qt::Key_H)}},
        {S::showAgent, "showAgent", G::pages, {shiftCommand(Qt::Key_D)}},
    };
    return entries;
}

// Relies on row and enum value agreeing: toggleTerminal has the value 15 and is row 15 counted
// from 0. A new member needs its row at the same position in both lists.
const ShortcutEntry &entryOf(AppShortcut shortcut) { return table()[std::size_t(shortcut)]; }

}  // namespace

std::span<const AppShortcut> allAppShortcuts() {
    // Built from the table on the first call, so the two cannot disagree; being static, it
    // outlives the returned span.
    static const std::vector<AppShortcut> members = [] {
        std::vector<AppShortcut> list;
        for (const ShortcutEntry &entry : table())
            list.push_back(entry.member);
        return list;
    }();
    return members;
}

std::span<const ShortcutGroup> allShortcutGroups() {
    // Written by hand, so a new group has to be added here as well as to the enum.
    static constexpr std::array<ShortcutGroup, 4> groups = {ShortcutGroup::general, ShortcutGroup::chat,
                                                            ShortcutGroup::panels, ShortcutGroup::pages};
    return groups;
}

ShortcutGroup shortcutGroup(AppShortcut shortcut) { return entryOf(shortcut).group; }

QString shortcutName(AppShortcut shortcut) { return QString::fromLatin1(entryOf(shortcut).name); }

// The span points into the static table and stays valid for the rest of the run.
std::span<const ShortcutKeys> allKeysOf(AppShortcut shortcut) { return entryOf(shortcut).keys; }

// Returns a new list because it leaves out combinations of other systems; on Apple, showAttention
// keeps just its option+command+U.
std::vector<ShortcutKeys> keysFor(AppShortcut shortcut) {
    std::vector<ShortcutKeys> applying;
    for (const ShortcutKeys &keys : entryOf(shortcut).keys)
        if (keys.availableOn())
            applying.push_back(keys);
    return applying;
}

QString shortcutHint(AppShortcut shortcut) {
    const std::vector<ShortcutKeys> keys = keysFor(shortcut);
    return keys.empty() ? QString() : keys.front().hint();
}

// Tries the whole row, not just the main combination: newChat answers to command+N and also to
// shift+command+O, which its hint does not show.
bool shortcutAccepts(AppShortcut shortcut, const QKeyEvent &event) {
    for (const ShortcutKeys &keys : entryOf(shortcut).keys)
        if (keys.accepts(event))
            return true;
    return false;
}

QString shortcutLabelIn(AppShortcut shortcut, const AppLocalizations &table) {
    return table.shortcutLabel(shortcutName(shortcut));
}

QString shortcutLabel(AppShortcut shortcut) { return shortcutLabelIn(shortcut, AppLocalizations::current()); }

QString shortcutEnglishLabel(AppShortcut shortcut) {
    if (AppLocalizations::locale().language == QLocale::English)
        return {};
    // A default AppLocale selects English here. The table is looked up once, while the language
    // check above runs on each call and so follows a change of language.
    static const AppLocalizations &english = lookupAppLocalizations(AppLocale{});
    return shortcutLabelIn(shortcut, english);
}

// Passes the group's position as a number, so reordering ShortcutGroup would also shift the
// titles.
QString shortcutGroupTitle(ShortcutGroup group) { return AppLocalizations::current().shortcutGroup(int(group)); }

// Counts on the shortcut having a combination for this system, since the brackets are added
// whatever the hint is.
QString tooltipWithShortcut(const QString &text, AppShortcut shortcut) {
    return text + QStringLiteral(" (") + shortcutHint(shortcut) + QLatin1Char(')');
}

}  // namespace pelto
