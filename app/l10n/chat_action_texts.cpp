#include "chat_action_texts.h"

#include "app_localizations.h"

namespace pelto {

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

}  // namespace pelto
