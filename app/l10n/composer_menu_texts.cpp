/*
 * Supplies the composer's menu and folder-chip texts in English or Traditional Chinese. current()
 * asks the app's localizations which language is on, and the object keeps the answer as a flag.
 * The text methods here hand both wordings to pick(), which returns the one the flag selects; a
 * folder name is filled in after that. An object made before a language change goes on giving the
 * old language, so get a new one from current() then.
 */
#include "composer_menu_texts.h"

#include "app_localizations.h"

namespace pelto {

ComposerMenuTexts ComposerMenuTexts::current() {
    // The test is on the prefix, so zh_TW and zh_CN both get the one Chinese wording; a locale
    // name that doesn't start with "zh" gets English.
    return ComposerMenuTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString ComposerMenuTexts::pick(const char *english, const char *chinese) const {
    // English needs the UTF-8 decoding too, since some of its texts hold characters outside ASCII,
    // such as the "…" in "Choose folder…".
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString ComposerMenuTexts::modeHeading() const { return pick("Mode", "模式"); }
QString ComposerMenuTexts::switchMode() const { return pick("switch mode", "切換模式"); }
QString ComposerMenuTexts::attachFiles() const { return pick("Attach images or text files", "附加圖片或文字檔"); }
QString ComposerMenuTexts::addFilesAndTools() const { return pick("Add files and tools", "新增檔案與工具"); }
QString ComposerMenuTexts::chooseFolderEllipsis() const { return pick("Choose folder…", "選擇資料夾…"); }
QString ComposerMenuTexts::chooseFolder() const { return pick("Choose folder", "選擇資料夾"); }
QString ComposerMenuTexts::noFolder() const { return pick("Don't use a folder", "不使用資料夾"); }

QString ComposerMenuTexts::noFolderTooltip() const {
    return pick("No project folder: the model can't read or change files or run commands until you choose one",
                "尚未選擇專案資料夾：選擇之前，模型無法讀寫檔案或執行指令");
}

QString ComposerMenuTexts::commandsRunIn(const QString &folder) const {
    // The language is chosen before the folder goes in, so both wordings must keep their %1.
    return pick("Commands run in %1", "指令會在 %1 中執行").arg(folder);
}

QString ComposerMenuTexts::recentFolders() const { return pick("Recent folders", "最近的資料夾"); }
QString ComposerMenuTexts::removeFromRecent() const { return pick("Remove from recent", "從最近清單移除"); }

QString ComposerMenuTexts::folderGone(const QString &folder) const {
    // The text reports the removal as done, but nothing is removed here: show it only once the
    // entry is gone from the list.
    return pick("%1 is no longer there, so it was removed from recent folders.", "找不到 %1，已從最近的資料夾移除。")
        .arg(folder);
}

QString ComposerMenuTexts::homeFolderRefused() const {
    // Covers two cases: the home folder itself and a folder above it, as /home is for /home/user.
    return pick("Choose a project folder, not your home folder or one that holds it.",
                "請選擇專案資料夾，不能用家目錄或包含它的資料夾。");
}

QString ComposerMenuTexts::noFolderAt(const QString &folder) const {
    return pick("There's no folder at %1.", "找不到資料夾 %1。").arg(folder);
}

QString ComposerMenuTexts::folderNotChecked(const QString &folder) const {
    // For a check that gave no answer. Unlike folderGone(), it says nothing of a removal.
    return pick("Couldn't check whether %1 is still there. Try again in a moment.",
                "無法確認 %1 是否還在，請稍後再試。")
        .arg(folder);
}

QString ComposerMenuTexts::worktreeStartsFrom() const {
    return pick("Start the worktree from", "從此分支建立 worktree");
}
QString ComposerMenuTexts::currentBranch() const { return pick("current", "目前"); }
QString ComposerMenuTexts::noWorktree() const { return pick("Don't use a worktree", "不使用 worktree"); }

QString ComposerMenuTexts::worktreeBaseTooltip() const {
    return pick("The new chat works in a worktree of its own; pick the branch it starts from",
                "新對話會在自己的 worktree 中進行；選擇它要從哪個分支開始");
}

}  // namespace pelto
