/*
 * Supplies the texts for restoring files and for the prompt stash in English or Traditional
 * Chinese. current() turns the app's locale into a flag that the object keeps, so objects made
 * earlier stay in their language. Most methods let pick() choose between two wordings and then
 * fill in a number or key; those with their own English singular branch on the number first.
 * Nothing is restored or stashed here.
 */
#include "restore_texts.h"

#include "app_localizations.h"

namespace pelto {

RestoreTexts RestoreTexts::current() {
    // Looks only at the start of the locale name, so the Chinese regions share one set of texts
    // and names without "zh" in front fall to English.
    return RestoreTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString RestoreTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString RestoreTexts::history() const { return pick("History", "歷史"); }

QString RestoreTexts::nothingToGoBackTo() const { return pick("Nothing to go back to yet", "還沒有可回溯的時間點"); }

QString RestoreTexts::nothingToGoBackToDetail() const {
    return pick("Each time a reply changes files, a point to restore them to shows here.",
                "每次回覆修改檔案，這裡就會多一個可以還原的時間點。");
}

QString RestoreTexts::now() const { return pick("Now", "現在"); }

QString RestoreTexts::beforePrompt(const QString &firstLine) const {
    // The prompt is joined on whole, between each language's own quotation marks. It isn't
    // shortened here, so a caller that wants a single line has to cut it first.
    return chinese_ ? QStringLiteral("早於「") + firstLine + QStringLiteral("」")
                    : QStringLiteral("Before “") + firstLine + QStringLiteral("”");
}

QString RestoreTexts::checkpoint() const { return pick("Checkpoint", "檢查點"); }

QString RestoreTexts::filesChanged(int n) const {
    // Chinese has one form for all numbers, so it returns before the English singular is
    // considered.
    if (chinese_)
        return QStringLiteral("已變更 %1 個檔案").arg(n);
    // 1 gives "1 file changed"; 0 and 4 give "0 files changed" and "4 files changed".
    return n == 1 ? QStringLiteral("1 file changed") : QStringLiteral("%1 files changed").arg(n);
}

QString RestoreTexts::hideFiles() const { return pick("Hide files", "隱藏檔案"); }
QString RestoreTexts::showFiles() const { return pick("Show files", "顯示檔案"); }
QString RestoreTexts::restored() const { return pick("Restored", "已還原"); }
QString RestoreTexts::restore() const { return pick("Restore", "還原"); }

QString RestoreTexts::restoreBeforeMessageTip() const {
    return pick("Restore files to before this message", "將檔案還原到這則訊息之前");
}

QString RestoreTexts::restoreCheckpointTip() const {
    return pick("Restore files to this checkpoint", "將檔案還原到這個檢查點");
}

QString RestoreTexts::restoreBeforeReplyTip() const {
    return pick("Restore files to before this reply", "將檔案還原到這則回覆之前");
}

QString RestoreTexts::newFile() const { return pick("New", "新檔案"); }

QString RestoreTexts::showMoreFiles(int n) const { return pick("Show %1 more files", "顯示其餘 %1 個檔案").arg(n); }

QString RestoreTexts::showLess() const { return pick("Show less", "顯示較少"); }

QString RestoreTexts::restoreFilesTitle() const { return pick("Restore files?", "要還原檔案嗎？"); }
// The brackets are part of these notes, full-width ones in Chinese. No space stands in front, so a
// caller that sets a note after a file name brings its own.
QString RestoreTexts::deletedCreatedByAi() const { return pick("(deleted: created by AI)", "（將刪除：由 AI 建立）"); }
QString RestoreTexts::keptFromGitHistory() const { return pick("(kept: from Git history)", "（保留：來自 Git 歷史）"); }
QString RestoreTexts::changedOutsideChat() const { return pick("(changed outside the chat)", "（已在對話之外修改）"); }
QString RestoreTexts::restoreFilesAction() const { return pick("Restore files", "還原檔案"); }
QString RestoreTexts::restoreAndSend() const { return pick("Restore and send", "還原並送出"); }
// Holds the space that English needs after the comma; the Chinese mark goes without one.
QString RestoreTexts::chatTitleSeparator() const { return pick(", ", "、"); }

QString RestoreTexts::promptStashed() const { return pick("Prompt stashed for later.", "已暫存提示，稍後可取回。"); }

QString RestoreTexts::promptNotStashed() const {
    // The text promises that the prompt stays in the box, so the caller must not clear the box
    // when stashing fails.
    return pick("The prompt couldn't be stashed, so it stays in the box.", "無法暫存提示，已留在輸入框中。");
}

QString RestoreTexts::undo() const { return pick("Undo", "復原"); }

QString RestoreTexts::noStashedPromptsHint(const QString &key) const {
    // The key comes in as display text: "Ctrl+S" gives "Press Ctrl+S with a draft to stash it."
    return pick("No stashed prompts. Press %1 with a draft to stash it.", "沒有暫存的提示。在有草稿時按 %1 即可暫存。")
        .arg(key);
}

QString RestoreTexts::stashedPromptRestored() const { return pick("Stashed prompt restored.", "已取回暫存的提示。"); }
QString RestoreTexts::stashPrompt() const { return pick("Stash prompt", "暫存提示"); }

QString RestoreTexts::stashedPromptsEntry(int n) const {
    // A single prompt gets no number in either language; otherwise the count goes in brackets, so
    // 3 gives "Stashed prompts (3)" and 0 would give "Stashed prompts (0)".
    return n == 1 ? pick("Stashed prompt", "已暫存的提示") : pick("Stashed prompts (%1)", "已暫存的提示（%1）").arg(n);
}

QString RestoreTexts::stashedPrompts() const { return pick("Stashed prompts", "已暫存的提示"); }
QString RestoreTexts::searchStashedPrompts() const { return pick("Search stashed prompts", "搜尋已暫存的提示"); }
QString RestoreTexts::noStashedPrompts() const { return pick("No stashed prompts.", "沒有暫存的提示。"); }

QString RestoreTexts::noStashMatch() const {
    // For a search that finds nothing, as against noStashedPrompts(), which says that the stash is
    // empty.
    return pick("No stashed prompt holds these words.", "沒有包含這些字詞的暫存提示。");
}

QString RestoreTexts::attachedFiles(int n) const {
    // The test for 1 comes before the choice of language, so Chinese passes through it too; both
    // of its wordings read the same for 1.
    return n == 1 ? pick("1 file", "1 個檔案") : pick("%1 files", "%1 個檔案").arg(n);
}

QString RestoreTexts::deletePrompt() const { return pick("Delete", "刪除"); }

}  // namespace pelto
