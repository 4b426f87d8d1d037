/*
 * Supplies the wording for selecting, deleting, archiving and resuming chats, for removing
 * worktrees and for the notices about chats that need the user. An object carries a single
 * language flag, read by pick for texts whose two versions have the same shape and tested directly
 * where the grammar differs. Counts, titles and branch names are put in after the language is
 * chosen, so both versions must hold the same placeholders. An object made before a language
 * change keeps its old language; call current() again to follow the change.
 */
#include "chat_management_texts.h"

#include "app_localizations.h"

namespace pelto {

namespace {

// English only: 1 gives "chat" and any other count, 0 included, gives "chats". Chinese nouns don't
// change with the count, so the Chinese branches never call this.
QString chatWord(int n) { return n == 1 ? QStringLiteral("chat") : QStringLiteral("chats"); }

}  // namespace

ChatManagementTexts ChatManagementTexts::current() {
    return ChatManagementTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

// Both literals are decoded as UTF-8, so this file must stay saved and compiled as UTF-8 or the
// Chinese texts come out garbled.
QString ChatManagementTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString ChatManagementTexts::selectionCount(int n) const { return pick("%1 selected", "已選取 %1 個").arg(n); }

// The singular without a number is for English alone: 1 gives "Delete chat" there but "刪除 1 個對話"
// in Chinese.
QString ChatManagementTexts::deleteChats(int n) const {
    return (n == 1 && !chinese_ ? QStringLiteral("Delete chat") : pick("Delete %1 chats", "刪除 %1 個對話").arg(n));
}

QString ChatManagementTexts::clearSelection() const { return pick("Clear selection", "取消選取"); }

// Unlike deleteChats, a count of 1 drops the number in both languages. The singular literals have
// no %1, so arg is applied only to the plural branch; calling it on the singular would make Qt
// warn about a missing placeholder.
QString ChatManagementTexts::archiveChats(int n) const {
    return n == 1 ? pick("Archive chat", "封存對話") : pick("Archive %1 chats", "封存 %1 個對話").arg(n);
}

QString ChatManagementTexts::unarchiveChats(int n) const {
    return n == 1 ? pick("Unarchive chat", "取消封存對話") : pick("Unarchive %1 chats", "取消封存 %1 個對話").arg(n);
}

QString ChatManagementTexts::chatsArchived(int n) const {
    return n == 1 ? pick("Chat archived", "已封存對話") : pick("%1 chats archived", "已封存 %1 個對話").arg(n);
}

QString ChatManagementTexts::undo() const { return pick("Undo", "復原"); }

QString ChatManagementTexts::deleteChatTitle() const { return pick("Delete chat?", "要刪除對話嗎？"); }

// The title goes in with a single arg call, which doesn't scan the inserted text again, so a title
// such as "50%1" is shown as it is.
QString ChatManagementTexts::deleteChatMessage(const QString &title) const {
    return pick("\"%1\" will be permanently deleted.", "「%1」將會永久刪除。").arg(title);
}

QString ChatManagementTexts::deleteAction() const { return pick("Delete", "刪除"); }

QString ChatManagementTexts::deleteChatsTitle(int n) const {
    // English needs two placeholders, the count and the noun that agrees with it: 1 gives "Delete
    // 1 chat?" and 3 gives "Delete 3 chats?". The count must be passed first, since arg fills the
    // lowest-numbered placeholder left.
    return chinese_ ? QStringLiteral("要刪除 %1 個對話嗎？").arg(n)
                    : QStringLiteral("Delete %1 %2?").arg(n).arg(chatWord(n));
}

QString ChatManagementTexts::deleteChatsMessage(int n) const {
    return chinese_
               ? QStringLiteral("%1 個對話將會永久刪除，且無法復原。").arg(n)
               : QStringLiteral("%1 %2 will be permanently deleted. This can't be undone.").arg(n).arg(chatWord(n));
}

QString ChatManagementTexts::deleteChatsInTitle(const QString &title) const {
    return pick("Delete chats in %1?", "要刪除「%1」中的對話嗎？").arg(title);
}

QString ChatManagementTexts::removeWorktreeTitle() const {
    return pick("Remove worktree with changes?", "要移除有改動的 worktree 嗎？");
}

QString ChatManagementTexts::removeWorktreeMessage(const QString &branch) const {
    return pick(
               "The worktree of %1 has changes that aren't committed. Removing it loses them; the branch and its "
               "commits stay.",
               "%1 的 worktree 有尚未提交的改動，移除後這些改動會遺失；分支和它的提交會保留。")
        .arg(branch);
}

QString ChatManagementTexts::removeAnyway() const { return pick("Remove anyway", "仍要移除"); }

QString ChatManagementTexts::worktreeRemoved(const QString &branch) const {
    return pick("Removed the worktree; %1 is kept to merge or delete from the Git panel",
                "已移除 worktree；%1 已保留，可在 Git 面板合併或刪除")
        .arg(branch);
}

QString ChatManagementTexts::worktreeNotRemoved(const QString &message) const {
    // The message is appended rather than passed through arg, so percent signs in it stay as they
    // are. It is shown untranslated after the prefix in either language.
    return pick("Couldn't remove the worktree: ", "無法移除 worktree：") + message;
}

QString ChatManagementTexts::quitTitle() const { return pick("Quit Pelto?", "要結束 Pelto 嗎？"); }

QString ChatManagementTexts::quitMoreChats(int n) const { return pick("and %1 more", "以及另外 %1 個").arg(n); }

QString ChatManagementTexts::quitResumeLabel() const {
    return pick("Continue them when Pelto opens again", "下次開啟 Pelto 時自動繼續這些對話");
}

QString ChatManagementTexts::quitAction() const { return pick("Quit", "結束"); }

QString ChatManagementTexts::continueWhereLeftOff() const {
    return pick("Continue where you left off", "從中斷的地方繼續");
}

QString ChatManagementTexts::continuingChats(int n) const {
    if (chinese_)
        return QStringLiteral("正在繼續上次結束時中斷的 %1 個對話").arg(n);
    // The two halves join into one sentence, so the second starts with a space: 1 gives
    // "Continuing a chat from when Pelto quit", 4 gives "Continuing 4 chats from when Pelto quit".
    return (n == 1 ? QStringLiteral("Continuing a chat") : QStringLiteral("Continuing %1 chats").arg(n)) +
           QStringLiteral(" from when Pelto quit");
}

QString ChatManagementTexts::archivedIdleChats(int n, int days) const {
    if (chinese_)
        return QStringLiteral("已封存 %1 個閒置 %2 天以上的對話。").arg(n).arg(days);
    // The three arg calls fill %1, %2 and %3 in turn, so their order matters: 2 chats and 30 days
    // give "Archived 2 chats idle for 30 days or more." The Chinese text has no noun to vary and
    // takes just the two numbers.
    return QStringLiteral("Archived %1 %2 idle for %3 days or more.").arg(n).arg(chatWord(n)).arg(days);
}

QString ChatManagementTexts::noticeAwaitingApproval() const {
    return pick("Waiting for you to allow a change or command.", "等待你允許變更或指令。");
}

QString ChatManagementTexts::noticeFailed() const {
    return pick("The reply couldn't finish. Open the chat to see why.", "回覆未能完成，打開對話查看原因。");
}

QString ChatManagementTexts::noticeFinished() const { return pick("The reply is ready.", "回覆已完成。"); }

QString ChatManagementTexts::attentionTitle() const { return pick("Needs attention", "待處理"); }

QString ChatManagementTexts::attentionAwaitingApproval() const {
    return pick("Waiting for you to allow", "等待你核准");
}

QString ChatManagementTexts::attentionFailed() const { return pick("Reply failed or was cut off", "回覆失敗或已中斷"); }

QString ChatManagementTexts::attentionFinished() const { return pick("Finished, not yet seen", "已完成，尚未查看"); }

QString ChatManagementTexts::attentionRunning() const { return pick("Running", "執行中"); }

QString ChatManagementTexts::attentionNone() const {
    return pick("No chat needs you right now, and none is running.",
                "目前沒有需要你處理的對話，也沒有正在執行的對話。");
}

}  // namespace pelto
