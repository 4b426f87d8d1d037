/*
 * Builds the short messages shown around chat actions, in English or Chinese according to one flag
 * fixed when the object is made. Fixed texts go through pick, which takes both wordings at the
 * call, and texts with a count, a title or an error add that value afterwards. Nothing is cached,
 * so a call builds its string anew.
 */
#include "chat_action_texts.h"

#include "app_localizations.h"

namespace pelto {

// A locale name beginning with "zh" counts as Chinese, so zh_TW and zh_CN get the same wording;
// other locales get English.
ChatActionTexts ChatActionTexts::current() {
    return ChatActionTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

QString ChatActionTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString ChatActionTexts::copiedLastReply() const { return pick("Copied the last reply", "已複製最後的回覆"); }

QString ChatActionTexts::clearCoordinatorTitle() const {
    return pick("Clear the coordinator's messages?", "要清除與協調者的訊息嗎？");
}

QString ChatActionTexts::clearCoordinatorMessage() const {
    return pick(
        "Everything said with the coordinator goes, and it starts again from nothing. The projects' chats it "
        "started stay as they are.",
        "與協調者說過的一切都會清除，它會從頭開始。它在各專案中開啟的對話會保持原樣。");
}

QString ChatActionTexts::clear() const { return pick("Clear", "清除"); }

QString ChatActionTexts::restoreBlocked() const {
    return pick("Another chat started working on these files, so nothing was restored",
                "另一個對話已開始處理這些檔案，因此沒有還原任何檔案");
}

QString ChatActionTexts::restoreWhileBusy() const {
    return pick("This chat is still working, so nothing was restored", "此對話仍在處理中，因此沒有還原任何檔案");
}

QString ChatActionTexts::editWhileBusy() const {
    return pick("This chat is still working, so the edited message wasn't sent",
                "此對話仍在處理中，因此未送出編輯後的訊息");
}

QString ChatActionTexts::restoredFiles(int count) const {
    if (chinese_)
        return QStringLiteral("已還原 %1 個檔案").arg(count);
    // Only English needs a singular: 1 gives "Restored 1 file", while 0 gives "Restored 0 files".
    return count == 1 ? QStringLiteral("Restored 1 file") : QStringLiteral("Restored %1 files").arg(count);
}

// The suffix becomes part of the title, so forking "Fix (branch)" gives "Fix (branch) (branch)".
QString ChatActionTexts::forkedTitle(const QString &title) const { return title + pick(" (branch)", "（分支）"); }

QString ChatActionTexts::restoreFailed(const QString &message) const {
    return pick("Couldn't restore files: ", "無法還原檔案：") + message;
}

}  // namespace pelto
