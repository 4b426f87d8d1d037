/*
 * Looks up interface labels in English or Traditional Chinese from tables compiled into the
 * program. One lookup goes by a shortcut's name, the other by a panel's position. Both find a pair
 * of texts and hand it to pick, which chooses the language and makes the QString. A key with no
 * entry gives an empty string, so a caller can test for that instead of handling an error.
 */
#include "workspace_texts.h"

#include <QHash>
#include <array>

namespace pelto {

namespace {

struct KeyedTexts {
    const char *english;
    const char *chinese;
};

// Decodes from UTF-8 because the Chinese literals hold bytes outside ASCII; a Latin-1 conversion
// would garble them.
QString pick(const KeyedTexts &texts, bool chinese) {
    return QString::fromUtf8(chinese ? texts.chinese : texts.english);
}

}  // namespace

QString shortcutLabelText(const QString &name, bool chinese) {
    // Built once, on the first call, and only read afterwards. Names match exactly, case included,
    // so "newchat" finds nothing while "newChat" gives "New chat".
    static const QHash<QString, KeyedTexts> table = {
        {QStringLiteral("commandPalette"), {"Command palette", "指令面板"}},
        {QStringLiteral("goToFile"), {"Go to file", "前往檔案"}},
        {QStringLiteral("searchChats"), {"Search chats", "搜尋對話"}},
        {QStringLiteral("showAttention"), {"Needs attention", "待處理"}},
        {QStringLiteral("settings"), {"Open settings", "開啟設定"}},
        {QStringLiteral("showShortcuts"), {"Show keyboard shortcuts", "顯示鍵盤快捷鍵"}},
        {QStringLiteral("newChat"), {"New chat", "新對話"}},
        {QStringLiteral("previousChat"), {"Previous chat", "上一個對話"}},
        {QStringLiteral("nextChat"), {"Next chat", "下一個對話"}},
        {QStringLiteral("focusComposer"), {"Focus the message box", "聚焦訊息輸入框"}},
        {QStringLiteral("stop"), {"Stop the reply", "停止回覆"}},
        {QStringLiteral("cycleMode"),
         {"Switch between asking first, accepting edits, auto-run and plan mode",
          "在先詢問、自動接受修改、自動執行與計畫模式間切換"}},
        {QStringLiteral("copyLastReply"), {"Copy the last reply", "複製最後的回覆"}},
        {QStringLiteral("chooseModel"), {"Choose the model or agent", "選擇模型或代理程式"}},
        {QStringLiteral("toggleSidebar"), {"Show or hide the sidebar", "顯示或隱藏側邊欄"}},
        {QStringLiteral("toggleTerminal"), {"Toggle terminal", "切換終端機"}},
        {QStringLiteral("toggleInspector"), {"Show or hide the inspector", "顯示或隱藏檢查器"}},
        {QStringLiteral("toggleSession"), {"Show or hide session details", "顯示或隱藏工作階段資訊"}},
        {QStringLiteral("toggleFiles"), {"Show or hide files", "顯示或隱藏檔案"}},
        {QStringLiteral("toggleChanges"), {"Show or hide changes", "顯示或隱藏變更"}},
        {QStringLiteral("toggleHistory"), {"Show or hide history", "顯示或隱藏歷史"}},
        {QStringLiteral("toggleBrowser"), {"Show or hide the browser", "顯示或隱藏瀏覽器"}},
        {QStringLiteral("toggleSimulator"), {"Show or hide the iOS Simulator", "顯示或隱藏 iOS 模擬器"}},
        {QStringLiteral("toggleAndroid"), {"Show or hide the Android Emulator", "顯示或隱藏 Android 模擬器"}},
        {QStringLiteral("showBoard"), {"Board", "看板"}},
        {QStringLiteral("showArtifacts"), {"Artifacts", "成品"}},
        {QStringLiteral("showMedia"), {"Media", "媒體"}},
        {QStringLiteral("showScheduled"), {"Scheduled", "排程"}},
        {QStringLiteral("showComputers"), {"Computers", "電腦"}},
        {QStringLiteral("showAgent"), {"Coordinator", "協調代理"}},
    };
    const auto it = table.constFind(name);
    return it == table.constEnd() ? QString() : pick(*it, chinese);
}

QString inspectorPanelText(int panel, bool chinese) {
    // The position in this list is the key, so inserting a panel in the middle shifts the number
    // of those after it.
    static constexpr std::array<KeyedTexts, 8> panels = {{
        {"Session", "工作階段"},
        {"Files", "檔案"},
        {"Changes", "變更"},
        {"History", "歷史"},
        {"Browser", "瀏覽器"},
        {"iOS Simulator", "iOS 模擬器"},
        {"Android Emulator", "Android 模擬器"},
        {"Computer use", "電腦操作"},
    }};
    // Runs before the cast to an unsigned index, where -1 would become a huge number. With eight
    // panels, 7 gives "Computer use" and 8 gives an empty text.
    if (panel < 0 || panel >= int(panels.size()))
        return {};
    return pick(panels[std::size_t(panel)], chinese);
}

}  // namespace pelto
