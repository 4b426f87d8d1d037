/*
 * Supplies the session panel's texts in English or Traditional Chinese. current() reads the app's
 * language into a flag, and pick() uses it to choose between the two wordings. Numbers reach these
 * methods as strings that are already formatted and are inserted unchanged; where the English also
 * depends on singular or plural, the raw number comes along just for that test. An object keeps
 * its language, so a panel that outlives a language change needs a new one.
 */
#include "session_texts.h"

#include "app_localizations.h"

namespace pelto {

SessionTexts SessionTexts::current() {
    // Any locale name that begins with "zh" selects Chinese, whatever the region; the rest select
    // English.
    return SessionTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString SessionTexts::pick(const char *english, const char *chinese) const {
    // Decodes from UTF-8 in both languages, since English texts here also use "·", "›" and "…".
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString SessionTexts::session() const { return pick("Session", "工作階段"); }
QString SessionTexts::close() const { return pick("Close", "關閉"); }
QString SessionTexts::hide() const { return pick("Hide", "收合"); }
QString SessionTexts::show() const { return pick("Show", "展開"); }
QString SessionTexts::altClickHint() const {
    // Tells the user of a shortcut that the card's click handling has to provide; this is only its
    // description.
    return pick("Alt-click to do the same to every card", "按住 Alt 點選可套用到所有卡片");
}

QString SessionTexts::environment() const { return pick("Environment", "環境"); }
QString SessionTexts::agentTooltip() const {
    return pick("The agent writing this chat's replies, and its model", "撰寫這個對話回覆的代理程式與模型");
}
QString SessionTexts::thisComputer() const { return pick("This computer", "這台電腦"); }
QString SessionTexts::noFolderChosen() const { return pick("No folder chosen", "尚未選擇資料夾"); }
QString SessionTexts::copyPath() const { return pick("Copy path", "複製路徑"); }
QString SessionTexts::copiedPath() const { return pick("Copied the path", "已複製路徑"); }
QString SessionTexts::detachedHead() const { return pick("Detached HEAD", "分離的 HEAD"); }
QString SessionTexts::toPushToPull(const QString &ahead, const QString &behind) const {
    // Both values go in with one arg() call, which replaces %1 and %2 together, so inserted text
    // is never searched for markers. "2" and "1" give "2 to push · 1 to pull".
    return pick("%1 to push · %2 to pull", "待推送 %1 個 · 待拉取 %2 個").arg(ahead, behind);
}
QString SessionTexts::worktree() const { return pick("Worktree", "工作樹"); }
QString SessionTexts::copyBranchName() const { return pick("Copy branch name", "複製分支名稱"); }
// The branch name is put after the text unchanged; the space between them belongs to the English
// and Chinese wordings.
QString SessionTexts::copiedBranch(const QString &branch) const { return pick("Copied ", "已複製 ") + branch; }

QString SessionTexts::tasks() const { return pick("Tasks", "任務"); }
QString SessionTexts::doneOf(const QString &done, const QString &count) const {
    // done comes first and count second in both languages: "3" and "5" give "3/5 done" and "已完成
    // 3/5".
    return pick("%1/%2 done", "已完成 %1/%2").arg(done, count);
}
QString SessionTexts::doneCount(const QString &written) const { return pick("%1 done", "%1 項已完成").arg(written); }
QString SessionTexts::changes() const { return pick("Changes", "變更"); }
QString SessionTexts::fileCount(qint64 count, const QString &written) const {
    // Chinese needs no plural, so count goes unused and just the written number shows.
    if (chinese_)
        return written + QStringLiteral(" 個檔案");
    // count picks the noun and written is what shows: 1200 with "1,200" gives "1,200 files". The
    // two must stand for the same number, or noun and figure disagree.
    return written + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}
QString SessionTexts::moreCount(const QString &written) const { return pick("%1 more", "還有 %1 個").arg(written); }
QString SessionTexts::commitChanges() const { return pick("Commit changes", "提交變更"); }
QString SessionTexts::noChanges() const { return pick("No changes", "沒有變更"); }
QString SessionTexts::showItsChanges() const { return pick("Show its changes", "查看這個檔案的變更"); }

QString SessionTexts::context() const { return pick("Context", "上下文"); }
QString SessionTexts::contextAbout(const QString &tokens) const {
    return pick("Context: about %1 tokens", "上下文：約 %1 個 token").arg(tokens);
}
QString SessionTexts::tokensOf(const QString &tokens, const QString &limit) const {
    // Only the word between the figures differs: "12k" and "200k" give "12k of 200k" in English
    // and "12k / 200k" in Chinese.
    return pick("%1 of %2", "%1 / %2").arg(tokens, limit);
}
QString SessionTexts::summarizesItself(const QString &agent) const {
    // The agent's name opens the sentence in both languages, so it is joined in front, and each
    // wording begins with the space that sets it off.
    return agent + pick(" summarizes its own context as it fills.", " 會在內容脈絡將滿時自行摘要。");
}
QString SessionTexts::autoSummarizeOff() const { return pick("Auto-summarize is off", "自動摘要已關閉"); }
QString SessionTexts::summarizedAt(const QString &limit) const {
    // limit is shown as given, so a unit or percent sign has to be part of the string.
    return pick("Earlier messages are summarized at %1.", "達到 %1 時會自動摘要較早的訊息。").arg(limit);
}
QString SessionTexts::summarizeNow() const { return pick("Summarize earlier messages", "摘要較早的訊息"); }
QString SessionTexts::summarizing() const { return pick("Summarizing earlier messages…", "正在摘要較早的訊息…"); }
QString SessionTexts::usage() const { return pick("Usage", "用量"); }
QString SessionTexts::tokenCount(const QString &tokens) const { return pick("%1 tokens", "%1 個 token").arg(tokens); }
QString SessionTexts::input() const { return pick("Input", "輸入"); }
QString SessionTexts::output() const { return pick("Output", "輸出"); }
QString SessionTexts::readFromCache() const { return pick("Read from cache", "從快取讀取"); }
QString SessionTexts::writtenToCache() const { return pick("Written to cache", "寫入快取"); }
QString SessionTexts::estimatedCost() const { return pick("Estimated cost", "估計費用"); }
QString SessionTexts::listPricesNote() const {
    // Names a place in the app's settings, so the path has to follow the labels used there, in
    // both languages.
    return pick("Estimated from list prices; see Settings › Model.", "依牌價估算；可在「設定 › 模型」調整。");
}
QString SessionTexts::unpricedNote() const {
    // Says that the cost shown leaves some replies out, so it belongs with a sum where at least
    // one model had no price.
    return pick("Some replies' models have no price, so their cost isn't counted.",
                "部分回覆的模型沒有價格，未計入費用。");
}

QString SessionTexts::backgroundAgents() const { return pick("Background agents", "背景代理"); }
QString SessionTexts::runningCount(const QString &written) const {
    return pick("%1 running", "%1 個執行中").arg(written);
}
QString SessionTexts::finishedCount(const QString &written) const {
    // Chinese says "已結束" (ended) for this count but "已完成" (completed) in finished(), where English
    // has one word for both; keep the two apart when changing either.
    return pick("%1 finished", "%1 個已結束").arg(written);
}
QString SessionTexts::waitingForApproval() const { return pick("Waiting for your approval", "等待你核准"); }
QString SessionTexts::running() const { return pick("Running", "執行中"); }
QString SessionTexts::finished() const { return pick("Finished", "已完成"); }
QString SessionTexts::failed() const { return pick("Failed", "失敗"); }
QString SessionTexts::stopped() const { return pick("Stopped", "已停止"); }
QString SessionTexts::toolCount(qint64 count, const QString &written) const {
    // As in fileCount(), Chinese returns early with the written number and its single form.
    if (chinese_)
        return written + QStringLiteral(" 個工具");
    // For 1 the English is a fixed text and written is ignored; otherwise written shows, so 12
    // with "12" gives "12 tools".
    return count == 1 ? QStringLiteral("1 tool") : written + QStringLiteral(" tools");
}
QString SessionTexts::stopAgent() const { return pick("Stop agent", "停止代理"); }
QString SessionTexts::clear() const { return pick("Clear", "清除"); }
QString SessionTexts::backgroundTasks() const { return pick("Background tasks", "背景任務"); }
// Uses the same Chinese word for ended as finishedCount(), not the one for completed.
QString SessionTexts::clearFinished() const { return pick("Clear finished", "清除已結束的"); }
QString SessionTexts::showInTerminal() const { return pick("Show in terminal", "在終端機顯示"); }
QString SessionTexts::stop() const { return pick("Stop", "停止"); }

}  // namespace pelto
