#pragma once
// The texts of managing chats in both languages side by side: the selection and its actions,
// deleting and archiving, removing a chat's worktree, quitting while chats run, carrying them on
// at the next start and archiving idle chats. Chosen by the app's current language.

#include <QString>

namespace pelto {

class ChatManagementTexts {
public:
    explicit ChatManagementTexts(bool chinese) : chinese_(chinese) {}
    // The texts of the language the app shows now.
    static ChatManagementTexts current();

    QString selectionCount(int n) const;
    QString deleteChats(int n) const;
    QString clearSelection() const;
    QString archiveChats(int n) const;
    QString unarchiveChats(int n) const;
    QString chatsArchived(int n) const;
    QString undo() const;
    QString deleteChatTitle() const;
    QString deleteChatMessage(const QString &title) const;
    QString deleteAction() const;
    QString deleteChatsTitle(int n) const;
    QString deleteChatsMessage(int n) const;
    QString deleteChatsInTitle(const QString &title) const;
    QString removeWorktreeTitle() const;
    QString removeWorktreeMessage(const QString &branch) const;
    QString removeAnyway() const;
    QString worktreeRemoved(const QString &branch) const;
    QString worktreeNotRemoved(const QString &message) const;
    QString quitTitle() const;
    QString quitMoreChats(int n) const;
    QString quitResumeLabel() const;
    QString quitAction() const;
    QString continueWhereLeftOff() const;
    QString continuingChats(int n) const;
    QString archivedIdleChats(int n, int days) const;
    QString noticeAwaitingApproval() const;
    QString noticeFailed() const;
    QString noticeFinished() const;
    QString attentionTitle() const;
    QString attentionAwaitingApproval() const;
    QString attentionFailed() const;
    QString attentionFinished() const;
    QString attentionRunning() const;
    QString attentionNone() const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
