#pragma once

#include "app_localizations.h"
#include "built_in_texts.h"

namespace pelto {

class AppLocalizationsEn : public AppLocalizations {
public:
    bool isChinese() const override { return false; }
    QString close() const override { return QStringLiteral("Close"); }
    QString cancel() const override { return QStringLiteral("Cancel"); }
    QString usageTokensSuffix() const override { return QStringLiteral(" tokens"); }
    QString usageInput() const override { return QStringLiteral("Input: "); }
    QString usageOutput() const override { return QStringLiteral(" · Output: "); }
    QString usageCacheRead() const override { return QStringLiteral("Read from the prompt cache: "); }
    QString usageEstimated() const override {
        return QStringLiteral("Estimated from list prices; see Settings › Model.");
    }
    QString usageUnpriced() const override {
        return QStringLiteral("Some replies' models have no price, so their cost isn't counted.");
    }
    QString usageModel() const override { return QStringLiteral("Model: "); }
    QString viewFullScreen() const override { return QStringLiteral("View full screen"); }
    QString imageCouldNotBeShown() const override { return QStringLiteral("The image couldn't be shown"); }
    QString zoomOut() const override { return QStringLiteral("Zoom out"); }
    QString zoomIn() const override { return QStringLiteral("Zoom in"); }
    QString fitToWindow() const override { return QStringLiteral("Fit to window"); }
    QString saveImage() const override { return QStringLiteral("Save image"); }
    QString savedTheImage() const override { return QStringLiteral("Saved the image"); }
    QString previousImage() const override { return QStringLiteral("Previous image"); }
    QString nextImage() const override { return QStringLiteral("Next image"); }
    QString imagePosition(int number, int count) const override {
        return QStringLiteral("%1 of %2").arg(number).arg(count);
    }
    QString conversationStoreBusy(const QString &folder) const override {
        return QStringLiteral(
                   "Another Pelto is already saving the chats in %1, so this one won't save any changes to "
                   "them.")
            .arg(folder);
    }
    QString sandboxNetworkNote() const override {
        return QStringLiteral(
            "For installing packages and fetching from remotes. It also lets sandboxed commands reach the services "
            "running on this computer, like local servers, databases and the desktop's own services.");
    }

    // ---- App shell: start-up, window, platform services
    QString localeName() const override { return QStringLiteral("en"); }
    QString revealInFileManager() const override { return QStringLiteral("Show in File Manager"); }
    QString back() const override { return QStringLiteral("Back"); }
    QString settingNotSaved(const QString &error) const override {
        return QStringLiteral("Couldn't save this setting, so it goes back when Pelto restarts: ") + error;
    }
    QString appearanceTheme() const override { return QStringLiteral("Theme"); }
    QString appearanceLanguage() const override { return QStringLiteral("Language"); }
    QString appearanceSystem() const override { return QStringLiteral("System"); }
    QString appearanceLight() const override { return QStringLiteral("Light"); }
    QString appearanceDark() const override { return QStringLiteral("Dark"); }
    QString appearanceDescription() const override {
        return QStringLiteral("Choose the app's theme and language, or match your system settings.");
    }
    QString builtInCommandDescription(const QString &name) const override { return builtInCommandText(name, false); }
    QString doctorPurpose(const QString &tool) const override { return doctorPurposeText(tool, false); }
    QString quitWhileRunningMessage(int n) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("A chat is") : QString::number(n) + QStringLiteral(" chats are")) +
               QStringLiteral(" still working. Quitting cuts ") +
               (one ? QStringLiteral("its reply") : QStringLiteral("their replies")) + QStringLiteral(" off where ") +
               (one ? QStringLiteral("it is") : QStringLiteral("they are")) +
               QStringLiteral("; each says so when Pelto opens again, with Continue to carry on.");
    }
    QString rewindFilesMessage(int n) const override {
        return filesGoBack(n) +
               QStringLiteral(
                   " before this message, and the chat carries on from it; the replies after it stay as "
                   "another version to switch back to. Changes made to the files since, including your "
                   "own, will be lost.");
    }
    QString restoreFilesMessage(int n) const override {
        return filesGoBack(n) + QStringLiteral(
                                    " before this message. Changes made since, including your own, will be lost; the "
                                    "chat stays as it is.");
    }
    QString restoreCheckpointMessage(int n) const override {
        return filesGoBack(n) + QStringLiteral(
                                    " at this checkpoint, before the changes after it. Changes made since, including "
                                    "your own, will be lost; the chat stays as it is.");
    }
    QString restoreFilesEditedWarning(int n) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("1 file was") : QString::number(n) + QStringLiteral(" files were")) +
               QStringLiteral(" changed outside this chat since it last read or changed ") +
               (one ? QStringLiteral("it") : QStringLiteral("them")) +
               QStringLiteral("; restoring overwrites those changes.");
    }
    QString restoreFilesFromHistoryNote(int n) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("1 file stays as it is:")
                    : QString::number(n) + QStringLiteral(" files stay as they are:")) +
               QStringLiteral(" Git brought ") +
               (one ? QStringLiteral("its latest version") : QStringLiteral("their latest versions")) +
               QStringLiteral(" in after this point, with a checkout, pull, merge or rebase, so restoring ") +
               (one ? QStringLiteral("it") : QStringLiteral("them")) +
               QStringLiteral(" would undo committed work this chat didn't do.");
    }
    QString restoreFilesBlocked(int n, const QString &names) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("Another chat is") : QString::number(n) + QStringLiteral(" other chats are")) +
               QStringLiteral(" still working on these files: ") + names + QStringLiteral(". Restore once ") +
               (one ? QStringLiteral("it finishes or is stopped") : QStringLiteral("they finish or are stopped")) +
               QStringLiteral(", so that neither overwrites the other's changes.");
    }
    QString gitMergeSummary(int commits, int files) const override {
        return (commits == 1 ? QStringLiteral("1 commit") : QString::number(commits) + QStringLiteral(" commits")) +
               QStringLiteral(" · ") +
               (files == 1 ? QStringLiteral("1 file") : QString::number(files) + QStringLiteral(" files"));
    }
    QString gitPushTo(const QString &remote) const override { return QStringLiteral("Push to ") + remote; }
    QString gitDeleteOnRemote(const QString &remote) const override {
        return QStringLiteral("Delete on ") + remote + QStringLiteral("…");
    }

    // ---- Message box: writing, sending, modes, key hints, the approval and queued bars
    QString composerModeAnnouncement(const QString &label) const override { return QStringLiteral("Mode: ") + label; }
    QString composerModeAsk() const override { return QStringLiteral("Ask first"); }
    QString composerModeAcceptEdits() const override { return QStringLiteral("Accept edits"); }
    QString composerModeAutoRun() const override { return QStringLiteral("Auto-run"); }
    QString composerModePlan() const override { return QStringLiteral("Plan mode"); }
    QString composerModeAskDescription() const override {
        return QStringLiteral("Ask before each change and each command");
    }
    QString composerModeAcceptEditsDescription() const override {
        return QStringLiteral("Change files in the project without asking; ask before running commands");
    }
    QString composerModeAutoRunDescription() const override {
        return QStringLiteral("Run this chat's commands without asking first");
    }
    QString composerModePlanDescription() const override {
        return QStringLiteral("Look into the task without changing anything, then propose a plan to approve");
    }
    QString composerCoordinatorPlaceholder() const override {
        return QStringLiteral("Ask the coordinator to do something across your projects");
    }
    QString composerReplyTo(const QString &agent) const override {
        return QStringLiteral("Reply to ") + agent + QStringLiteral("…");
    }
    QString composerPlaceholder() const override { return QStringLiteral("How can I help you today?"); }
    QString composerMemory() const override { return QStringLiteral("Memory"); }
    QString composerExpandEditor() const override { return QStringLiteral("Expand editor"); }
    QString composerShellNote() const override {
        return QStringLiteral("Runs in the chat's folder; what it prints goes with your next message");
    }
    QString composerNoteNote() const override {
        return QStringLiteral("Adds this to the folder's AGENTS.md (or CLAUDE.md), which every chat in it follows");
    }
    QString composerThinkNote() const override { return QStringLiteral("This reply will think first"); }
    QString composerRunTooltip() const override { return QStringLiteral("Run, and attach what it prints"); }
    QString composerRememberTooltip() const override { return QStringLiteral("Add to the project's instructions"); }
    QString composerQueueTooltip() const override { return QStringLiteral("Send after the running step"); }
    QString composerStop() const override { return QStringLiteral("Stop"); }
    QString composerSend() const override { return QStringLiteral("Send"); }
    QString composerSendNow() const override { return QStringLiteral("Send now"); }
    QString composerNewWorktree() const override {
        return QStringLiteral(
            "The new chat gets a git worktree and branch of its own, so its changes stay apart from this folder and "
            "from other chats");
    }
    QString composerWorksOn(const QString &branch, const QString &path) const override {
        return QStringLiteral("Works on %1 in a worktree at %2").arg(branch, path);
    }
    QString composerAttachmentLimit() const override { return QStringLiteral("You can attach up to 5 files."); }
    QString composerKeysHeading() const override { return QStringLiteral("In the message box"); }
    QString composerKeySend() const override { return QStringLiteral("send"); }
    QString composerKeyNewLine() const override { return QStringLiteral("new line"); }
    QString composerKeyCommands() const override { return QStringLiteral("commands"); }
    QString composerKeyFiles() const override { return QStringLiteral("files"); }
    QString composerKeyShellCommand() const override { return QStringLiteral("shell command"); }
    QString composerKeyRemember() const override { return QStringLiteral("remember"); }
    QString composerKeyPreviousMessages() const override { return QStringLiteral("previous messages"); }
    QString composerKeySearchPrevious() const override { return QStringLiteral("search previous messages"); }
    QString composerKeyStash() const override { return QStringLiteral("stash the draft, or bring one back"); }
    QString composerKeyAllow() const override { return QStringLiteral("allow"); }
    QString composerKeyDecline() const override { return QStringLiteral("decline"); }
    QString composerKeyStop() const override { return QStringLiteral("stop"); }
    QString approvalWaiting() const override { return QStringLiteral("A step is waiting for your approval"); }
    QString approvalAllow() const override { return QStringLiteral("Allow"); }
    QString approvalDecline() const override { return QStringLiteral("Decline"); }
    QString queuedWord() const override { return QStringLiteral("Queued"); }
    QString queuedNotSent() const override { return QStringLiteral("Not sent"); }
    QString queuedEdit() const override { return QStringLiteral("Edit (↑)"); }
    QString queuedDontSend() const override { return QStringLiteral("Don't send"); }
    QString queuedActions() const override { return QStringLiteral("Queued message actions"); }
    QString toolVerbApply() const override { return QStringLiteral("Apply"); }
    QString toolVerbDontApply() const override { return QStringLiteral("Don't apply"); }
    QString toolVerbAllow() const override { return QStringLiteral("Allow"); }
    QString toolVerbDontAllow() const override { return QStringLiteral("Don't allow"); }
    QString toolVerbRun() const override { return QStringLiteral("Run"); }
    QString toolVerbDontRun() const override { return QStringLiteral("Don't run"); }
    QString toolRiskReads() const override { return QStringLiteral("Only reads"); }
    QString toolRiskChanges() const override { return QStringLiteral("Changes this computer"); }
    QString toolRiskReachesOut() const override { return QStringLiteral("Reaches outside or can't be undone"); }
    QString toolUndoRestorable() const override { return QStringLiteral("Restore can put this back."); }
    QString toolUndoNotByRestore() const override { return QStringLiteral("Restore can't put this back."); }
    QString toolUndoMayNot() const override { return QStringLiteral("This may not be undone."); }

private:
    // The opening the three restore messages share.
    static QString filesGoBack(int n) {
        const bool one = n == 1;
        return (one ? QStringLiteral("This file goes") : QStringLiteral("These %1 files go").arg(n)) +
               QStringLiteral(" back to how ") + (one ? QStringLiteral("it was") : QStringLiteral("they were"));
    }
};

}  // namespace pelto
