/*
 * Supplies the transcript's texts in English or Traditional Chinese, from a reply's notices to
 * attachment labels. current() reads the app's language once and keeps it as a flag in the object,
 * which therefore doesn't follow a later language change. Fixed texts and those with one inserted
 * value go through pick(); texts whose English changes with a number mostly go through counted().
 * The methods only build strings: what a notice or button speaks of has to be done by the caller.
 */
#include "message_texts.h"

#include "app_localizations.h"

namespace pelto {

MessageTexts MessageTexts::current() {
    // A prefix test, so regional names such as zh_TW and zh_HK all select the Chinese texts, and
    // names without the prefix select English.
    return MessageTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString MessageTexts::pick(const char *english, const char *chinese) const {
    // The literals are read as UTF-8 in both languages, because the English ones also use
    // characters such as “ ” and ·. The QString holds its own copy of the text.
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString MessageTexts::counted(qint64 n, const char *one, const char *other, const char *chinese) const {
    // Chinese fills in the number even when it is 1, so its single form must hold %1: readFiles(1)
    // gives "讀取了 1 個檔案".
    if (chinese_)
        return QString::fromUtf8(chinese).arg(n);
    // The form for one is returned without arg(), which would warn about a missing %1, so it can
    // be worded freely, as in "Searched once". Zero takes the other form: readFiles(0) gives "Read
    // 0 files".
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(other).arg(n);
}

QString MessageTexts::toolTurnLimit(qint64 limit) const {
    // arg() writes %1 as plain digits with no group separators, so a limit of 1200 shows as
    // "1200".
    return pick("Stopped after %1 rounds of tool calls, the limit in Settings.",
                "已達 %1 回合工具呼叫上限（可在設定中調整）。")
        .arg(limit);
}

QString MessageTexts::cutOffWhenClosed() const {
    // Both notices about a cut-off reply name the Continue button, so their wording has to stay in
    // step with continueReply().
    return pick(
        "This reply was cut off when the app closed. Continue asks the model to check what it already did, "
        "then carry on.",
        "這則回覆因 App 關閉而中斷。按「繼續」會請模型先確認已完成的步驟，再接著做。");
}

QString MessageTexts::cutOffWithError(const QString &error) const {
    // The error goes in as it comes, in the middle of a sentence and followed by the text's own
    // full stop, so an error that ends with a full stop shows two.
    return pick(
               "This reply was cut off before it finished: %1. Continue asks the model to check what it already "
               "did, then carry on; pick another model in the composer first to carry on with that one.",
               "這則回覆在完成前中斷了：%1。按「繼續」會請模型先確認已完成的步驟，再接著做；如果想換模型繼續，"
               "請先在撰寫列選擇模型。")
        .arg(error);
}

QString MessageTexts::spendLimit(const QString &amount) const {
    // The amount arrives as finished text; currency sign and rounding are up to the caller.
    return pick("Paused as this chat's cost passed %1, the spending limit in Settings.",
                "此對話的花費已超過 %1，依設定中的花費上限暫停。")
        .arg(amount);
}

QString MessageTexts::regenerate() const { return pick("Regenerate", "重新產生"); }
QString MessageTexts::branchIntoNewChat() const { return pick("Branch into a new chat", "從這裏分支到新對話"); }
QString MessageTexts::checkpoint() const { return pick("Checkpoint", "檢查點"); }
QString MessageTexts::restoreToHere() const { return pick("Restore to here", "還原到這裡"); }
QString MessageTexts::restoreToCheckpoint() const {
    return pick("Restore files to this checkpoint", "將檔案還原到這個檢查點");
}
QString MessageTexts::continueReply() const { return pick("Continue", "繼續"); }
QString MessageTexts::sources() const { return pick("Sources", "來源"); }

QString MessageTexts::readFiles(qint64 n) const {
    return counted(n, "Read 1 file", "Read %1 files", "讀取了 %1 個檔案");
}
QString MessageTexts::searched(qint64 n) const {
    return counted(n, "Searched once", "Searched %1 times", "搜尋了 %1 次");
}
QString MessageTexts::editedFiles(qint64 n) const {
    return counted(n, "Edited 1 file", "Edited %1 files", "編輯了 %1 個檔案");
}
QString MessageTexts::ranCommands(qint64 n) const {
    return counted(n, "Ran 1 command", "Ran %1 commands", "執行了 %1 個指令");
}
QString MessageTexts::searchedWeb(qint64 n) const {
    return counted(n, "Searched the web once", "Searched the web %1 times", "搜尋了 %1 次網路");
}
QString MessageTexts::fetchedPages(qint64 n) const {
    return counted(n, "Fetched 1 page", "Fetched %1 pages", "讀取了 %1 個網頁");
}
QString MessageTexts::exploredCode(qint64 n) const {
    return counted(n, "Explored the code once", "Explored the code %1 times", "探索了 %1 次程式碼");
}
QString MessageTexts::ranSubtasks(qint64 n) const {
    // The English for one holds no digit: 1 gives "Ran a subtask", 2 gives "Ran 2 subtasks".
    return counted(n, "Ran a subtask", "Ran %1 subtasks", "執行了 %1 個子任務");
}
QString MessageTexts::usedMcpTools(qint64 n) const {
    return counted(n, "Used 1 MCP tool", "Used %1 MCP tools", "使用了 %1 個 MCP 工具");
}
QString MessageTexts::usedTools(qint64 n) const {
    return counted(n, "Used 1 tool", "Used %1 tools", "使用了 %1 次工具");
}
// Goes between the clauses of a summary. The English comma brings its own space and the Chinese
// mark needs none, so a caller that joins with it adds no spaces.
QString MessageTexts::clauseSeparator() const { return pick(", ", "、"); }
// Uses pick() rather than counted() because "1 failed" and "3 failed" need no separate English
// forms.
QString MessageTexts::failedCount(qint64 n) const { return pick("%1 failed", "%1 個失敗").arg(n); }

QString MessageTexts::agentFinished(const QString &description) const {
    return pick("Background agent finished: %1", "背景代理已完成：%1").arg(description);
}
QString MessageTexts::agentStopped(const QString &description) const {
    return pick("Background agent stopped: %1", "背景代理已停止：%1").arg(description);
}
QString MessageTexts::agentFailed(const QString &description) const {
    return pick("Background agent failed: %1", "背景代理失敗：%1").arg(description);
}
QString MessageTexts::agentAsks(const QString &description) const {
    // Ends in a colon, so what the agent asks for is to be shown after it. The quotation marks
    // differ by language and are therefore part of each wording.
    return pick("Background agent “%1” asks to:", "背景代理「%1」要求：").arg(description);
}

QString MessageTexts::edit() const { return pick("Edit", "編輯"); }
QString MessageTexts::restoreBeforeMessage() const {
    return pick("Restore files to before this message", "將檔案還原到這則訊息之前");
}
QString MessageTexts::removeMessage() const {
    return pick("Remove this message and its replies", "移除這則訊息及其回覆");
}
QString MessageTexts::alsoRestoreFiles() const { return pick("Also restore files", "同時還原檔案"); }
QString MessageTexts::send() const { return pick("Send", "傳送"); }
QString MessageTexts::showMore() const { return pick("Show more", "顯示更多"); }
QString MessageTexts::showLess() const { return pick("Show less", "顯示較少"); }

QString MessageTexts::remove() const { return pick("Remove", "移除"); }
// The two dots and the unit are part of the text, so 12 gives "PDF · 12 pages" with nothing for
// the caller to add.
QString MessageTexts::pdfPages(qint64 n) const { return counted(n, "PDF · 1 page", "PDF · %1 pages", "PDF · %1 頁"); }
QString MessageTexts::lineCount(qint64 n) const { return counted(n, "1 line", "%1 lines", "%1 行"); }
QString MessageTexts::close() const { return pick("Close", "關閉"); }

}  // namespace pelto
