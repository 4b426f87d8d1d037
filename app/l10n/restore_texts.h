#pragma once
// The texts of going back in a chat, in both languages side by side: the history panel of restore
// points, the card of a reply's changed files, the restore-files dialog and the prompt stash.
// Chosen by the app's current language.

#include <QString>

namespace pelto {

class RestoreTexts {
public:
    explicit RestoreTexts(bool chinese) : chinese_(chinese) {}
    // The texts of the language the app shows now.
    static RestoreTexts current();

    // The history panel and the changed-files card.
    QString history() const;
    QString nothingToGoBackTo() const;
    QString nothingToGoBackToDetail() const;
    QString now() const;
    QString beforePrompt(const QString &firstLine) const;
    QString checkpoint() const;
    QString filesChanged(int n) const;
    QString hideFiles() const;
    QString showFiles() const;
    QString restored() const;
    QString restore() const;
    QString restoreBeforeMessageTip() const;
    QString restoreCheckpointTip() const;
    QString restoreBeforeReplyTip() const;
    QString newFile() const;
    QString showMoreFiles(int n) const;
    QString showLess() const;

    // The restore-files dialog.
    QString restoreFilesTitle() const;
    QString deletedCreatedByAi() const;
    QString keptFromGitHistory() const;
    QString changedOutsideChat() const;
    QString restoreFilesAction() const;
    QString restoreAndSend() const;
    QString chatTitleSeparator() const;

    // The prompt stash.
    QString promptStashed() const;
    QString promptNotStashed() const;
    QString undo() const;
    QString noStashedPromptsHint(const QString &key) const;
    QString stashedPromptRestored() const;
    QString stashPrompt() const;
    QString stashedPromptsEntry(int n) const;
    QString stashedPrompts() const;
    QString searchStashedPrompts() const;
    QString noStashedPrompts() const;
    QString noStashMatch() const;
    QString attachedFiles(int n) const;
    QString deletePrompt() const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
