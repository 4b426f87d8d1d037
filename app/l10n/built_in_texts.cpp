/*
 * Holds the English and Chinese descriptions of the built-in commands and of the external tools
 * the app uses, and returns one by name and language. Each public function owns a table that is
 * built on its first call, kept for later calls and only read from then on. Both hand their table
 * to lookUp, which finds the row and converts the chosen text. A new command or tool therefore
 * needs just one new row with both texts.
 */
#include "built_in_texts.h"

#include <QHash>

namespace pelto {

namespace {

// One row of a table. It holds plain pointers and owns nothing, which works because the rows point
// to string literals, and those last as long as the program.
struct Texts {
    const char *english;
    const char *chinese;
};

// The match is exact, upper and lower case included: security_review finds its row,
// security-review does not.
QString lookUp(const QHash<QString, Texts> &table, const QString &key, bool chinese) {
    // constFind looks without inserting, so a key that is missing leaves the shared table as it
    // was.
    const auto it = table.constFind(key);
    // This test has to come before the iterator is used, since the end position refers to no row.
    // An unknown key gives a null string, not an error or the English text, so callers must cope
    // with an empty description.
    if (it == table.constEnd())
        return {};
    // The literals are taken as UTF-8 bytes, so this source has to be compiled with that encoding
    // for the Chinese texts to come out right.
    return QString::fromUtf8(chinese ? it->chinese : it->english);
}

}  // namespace

// Takes the name without its slash: compact with chinese set to false gives "Summarize the
// conversation to free up context".
QString builtInCommandText(const QString &name, bool chinese) {
    // Being a local static, the table is built once, and the language sets it up protects its
    // construction when threads make the first call together. Keys have to be unique, since a
    // QHash keeps one row per key; new and clear are separate keys that share the same wording.
    static const QHash<QString, Texts> table = {
        {QStringLiteral("feat"), {"Build a new feature", "開發新功能"}},
        {QStringLiteral("fix"), {"Find and fix a bug at its root cause", "找出錯誤的根本原因並修正"}},
        {QStringLiteral("docs"), {"Write or update documentation", "撰寫或更新文件"}},
        {QStringLiteral("style"),
         {"Fix formatting and code style without changing behaviour", "修正格式與程式碼風格，不改變行為"}},
        {QStringLiteral("refactor"), {"Restructure code without changing behaviour", "重構程式碼，不改變行為"}},
        {QStringLiteral("test"), {"Add or improve tests", "新增或改進測試"}},
        {QStringLiteral("chore"),
         {"Do maintenance: dependencies, build, config or tooling", "維護工作：相依套件、建置、設定或工具"}},
        {QStringLiteral("init"),
         {"Write the AGENTS.md agents follow in this project", "撰寫此專案給程式代理遵循的 AGENTS.md"}},
        {QStringLiteral("review"),
         {"Review changes: uncommitted, against a branch (/review main) or a commit",
          "審查變更：尚未提交的、與某分支相比（/review main）或某個提交"}},
        {QStringLiteral("compact"),
         {"Summarize the conversation to free up context", "摘要目前的對話以釋出上下文空間"}},
        {QStringLiteral("new"), {"Start a new chat", "開始新對話"}},
        {QStringLiteral("clear"), {"Start a new chat", "開始新對話"}},
        {QStringLiteral("export"),
         {"Copy the chat as Markdown, or save it to the file named after it",
          "將對話以 Markdown 複製，或儲存至其後指定的檔案"}},
        {QStringLiteral("rename"), {"Rename this chat", "重新命名此對話"}},
        {QStringLiteral("help"), {"Show the keyboard shortcuts", "顯示鍵盤快捷鍵"}},
        {QStringLiteral("status"),
         {"Show the model, folder, mode, instructions and usage", "顯示模型、資料夾、模式、指示與用量"}},
        {QStringLiteral("mcp"),
         {"Show this folder's MCP servers and their tools", "顯示此資料夾的 MCP 伺服器及其工具"}},
        {QStringLiteral("lsp"), {"Show the language servers that check changed files", "顯示檢查變更檔案的語言伺服器"}},
        {QStringLiteral("hooks"),
         {"Show the Claude Code hooks this folder runs", "顯示此資料夾會執行的 Claude Code hooks"}},
        {QStringLiteral("permissions"), {"Show and remove what runs without asking", "查看並移除不經詢問就執行的項目"}},
        {QStringLiteral("loop"),
         {"Send a prompt again on an interval, like /loop 5m check the CI",
          "每隔一段時間再送出提示，例如 /loop 5m 檢查 CI"}},
        {QStringLiteral("schedule"), {"Schedule a prompt to run in a new chat", "排程一個提示，在新對話中執行"}},
        {QStringLiteral("model"),
         {"Switch the model, like /model opus 5.5 high", "切換模型，例如 /model opus 5.5 high"}},
        {QStringLiteral("copy"), {"Copy the last reply", "複製最後的回覆"}},
        {QStringLiteral("diff"), {"Show the uncommitted changes", "顯示尚未提交的變更"}},
        {QStringLiteral("undo"),
         {"Undo the file changes of the last message's replies", "復原最後一則訊息的回覆所做的檔案變更"}},
        {QStringLiteral("resume"), {"Find an earlier chat to carry on", "搜尋先前的對話以繼續"}},
        {QStringLiteral("memory"),
         {"Open the instructions every chat in this folder follows", "開啟此資料夾中每個對話都遵循的指示檔"}},
        {QStringLiteral("skills"),
         {"Manage skills: turn them on or off, create or delete one", "管理技能：啟用或停用、新增或刪除"}},
        {QStringLiteral("doctor"),
         {"Check the programs, API keys and MCP servers the app's features need",
          "檢查應用程式功能所需的程式、API 金鑰與 MCP 伺服器"}},
        {QStringLiteral("explain"),
         {"Explain how code works, without changing it", "說明程式碼如何運作，不做任何變更"}},
        {QStringLiteral("security_review"),
         {"Review the changes on this branch for security vulnerabilities", "審查此分支的變更是否有安全漏洞"}},
        {QStringLiteral("context"), {"Show what fills the context of this chat", "顯示此對話的上下文由哪些內容組成"}},
        {QStringLiteral("output_style"),
         {"Choose how replies are written: default, explanatory or learning", "選擇回覆的寫法：預設、解說或學習"}},
    };
    return lookUp(table, name, chinese);
}

// Tells what the app needs a program for, so a change in what depends on a tool belongs in its row
// here: uv with chinese set to false gives "MCP servers run with uvx".
QString doctorPurposeText(const QString &tool, bool chinese) {
    // Kept apart from the command table, so a tool and a command may have the same name without
    // one hiding the other.
    static const QHash<QString, Texts> table = {
        {QStringLiteral("git"), {"Git panel, worktrees and code review", "Git 面板、工作樹與程式碼審查"}},
        {QStringLiteral("ffmpeg"), {"Reading videos, and making and editing media", "讀取影片，以及製作與編輯媒體"}},
        {QStringLiteral("poppler"), {"Reading PDFs", "讀取 PDF"}},
        {QStringLiteral("node"),
         {"MCP servers run with npx, and TypeScript checks", "以 npx 執行的 MCP 伺服器與 TypeScript 檢查"}},
        {QStringLiteral("uv"), {"MCP servers run with uvx", "以 uvx 執行的 MCP 伺服器"}},
        {QStringLiteral("python"), {"Python checks and Python MCP servers", "Python 檢查與 Python MCP 伺服器"}},
        {QStringLiteral("gcloud"), {"Claude on Vertex AI", "Vertex AI 上的 Claude"}},
        {QStringLiteral("adb"), {"The Android emulator and phones", "Android 模擬器與手機"}},
        {QStringLiteral("xcrun"), {"The iOS simulator", "iOS 模擬器"}},
    };
    return lookUp(table, tool, chinese);
}

}  // namespace pelto
