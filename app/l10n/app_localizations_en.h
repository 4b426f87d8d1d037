/*
 * Gives the app's texts in English, reached through AppLocalizations::current while English is the
 * language. Fixed texts are plain literals; others put in the caller's values with arg or by
 * joining strings, and many that carry a count have a separate wording for exactly 1. Lookups by
 * name or panel go to functions from the included text headers, with false for English. No call
 * depends on an earlier one, and the values are used as given, so checking and shortening them is
 * up to the caller.
 */
#pragma once

#include "app_localizations.h"
#include "built_in_texts.h"
#include "workspace_texts.h"

namespace pelto {

// Has no data members, so the one const object in lookupAppLocalizations can serve all callers.
// That object also means each pure virtual of the base needs an override here: add a text to the
// base alone and the program no longer compiles. QStringLiteral keeps its characters in the
// program's constant data, so returning one by value doesn't copy the text.
class AppLocalizationsEn : public AppLocalizations {
public:
    // AppLocalizations::language reads this to tell the languages apart, so it must agree with the
    // false passed to the lookup functions further down.
    bool isChinese() const override { return false; }

    // Conversation sidebar
    QString sidebarHide() const override { return QStringLiteral("Hide sidebar"); }
    QString sidebarNewChat() const override { return QStringLiteral("New chat"); }
    QString sidebarBoard() const override { return QStringLiteral("Board"); }
    QString sidebarCoordinator() const override { return QStringLiteral("Coordinator"); }
    QString sidebarArtifacts() const override { return QStringLiteral("Artifacts"); }
    QString sidebarMedia() const override { return QStringLiteral("Media"); }
    QString sidebarScheduled() const override { return QStringLiteral("Scheduled"); }
    QString sidebarComputers() const override { return QStringLiteral("Computers"); }
    QString sidebarChats() const override { return QStringLiteral("Chats"); }
    QString sidebarSelectSeveralHint() const override {
        return QStringLiteral("Ctrl-click or Shift-click chats to select several");
    }
    QString sidebarNoMatchingChats() const override { return QStringLiteral("No matching chats"); }
    QString sidebarChatsShowHere() const override { return QStringLiteral("Your chats will show up here."); }
    QString sidebarRestartToUpdate() const override { return QStringLiteral("Restart to update"); }
    QString sidebarSettings() const override { return QStringLiteral("Settings"); }
    QString sidebarPinned() const override { return QStringLiteral("Pinned"); }
    QString sidebarNoProject() const override { return QStringLiteral("No project"); }
    // The same word as transcriptToday, yet a text of its own, so either place can be reworded
    // without touching the other.
    QString sidebarToday() const override { return QStringLiteral("Today"); }
    QString sidebarYesterday() const override { return QStringLiteral("Yesterday"); }
    // The span is written into the heading, as the 30 is in the next one. Chats grouped by another
    // span would need a new text.
    QString sidebarPrevious7Days() const override { return QStringLiteral("Previous 7 days"); }
    QString sidebarPrevious30Days() const override { return QStringLiteral("Previous 30 days"); }
    QString sidebarOlder() const override { return QStringLiteral("Older"); }
    QString sidebarUsingComputer() const override { return QStringLiteral("Using the computer"); }
    QString sidebarPin() const override { return QStringLiteral("Pin"); }
    QString sidebarUnpin() const override { return QStringLiteral("Unpin"); }
    QString sidebarMoveUp() const override { return QStringLiteral("Move up"); }
    QString sidebarMoveDown() const override { return QStringLiteral("Move down"); }
    QString sidebarRename() const override { return QStringLiteral("Rename"); }
    QString sidebarRemoveWorktree() const override { return QStringLiteral("Remove worktree"); }
    QString sidebarArchive() const override { return QStringLiteral("Archive"); }
    QString sidebarUnarchive() const override { return QStringLiteral("Unarchive"); }
    QString sidebarDelete() const override { return QStringLiteral("Delete"); }
    QString sidebarMore() const override { return QStringLiteral("More"); }
    QString sidebarRenameChat() const override { return QStringLiteral("Rename chat"); }
    QString sidebarSave() const override { return QStringLiteral("Save"); }
    QString sidebarGroupByDate() const override { return QStringLiteral("Group by date"); }
    QString sidebarGroupByProject() const override { return QStringLiteral("Group by project"); }
    QString sidebarRecentlyActive() const override { return QStringLiteral("Recently active"); }
    QString sidebarRecentlyStarted() const override { return QStringLiteral("Recently started"); }
    // Holds an en dash, not a hyphen. Like the ellipses and middle dots in other texts, it needs
    // this source to be saved and compiled as UTF-8.
    QString sidebarTitleOrder() const override { return QStringLiteral("Title (A–Z)"); }
    QString sidebarDropHereToPin() const override { return QStringLiteral("Drop here to pin"); }
    QString sidebarNewReply() const override { return QStringLiteral("New reply"); }
    QString sidebarReplyFailed() const override { return QStringLiteral("Reply failed or was cut off"); }
    QString sidebarNeedsApproval() const override { return QStringLiteral("Needs approval"); }
    QString sidebarShowMore() const override { return QStringLiteral("Show more"); }
    QString sidebarShowLess() const override { return QStringLiteral("Show less"); }
    QString sidebarSearchChats() const override { return QStringLiteral("Search chats"); }
    QString sidebarClearSearch() const override { return QStringLiteral("Clear search"); }
    // The count is written in plain digits without grouping, so 1200 gives "Archived (1200)". Zero
    // is written as well, which leaves it to the caller to decide whether the text is shown at
    // all.
    QString sidebarArchived(int n) const override { return QStringLiteral("Archived (%1)").arg(n); }
    // A title with a percent sign comes out unchanged, because the single arg call doesn't search
    // the text it has just put in. An empty title leaves the sentence ending in a space.
    QString sidebarDeleteChatsIn(const QString &title) const override {
        return QStringLiteral("Delete chats in %1").arg(title);
    }
    QString sidebarNewChatIn(const QString &title) const override {
        return QStringLiteral("New chat in %1").arg(title);
    }
    QString sidebarSortTooltip(const QString &label) const override { return QStringLiteral("Sort: %1").arg(label); }
    // The first arg fills %1 and the second fills %2, so 3 and 8 give "3/8 done". Chaining the
    // calls works here because a number written in digits can't bring in a marker of its own. The
    // two numbers aren't compared with each other.
    QString sidebarTodosDone(int done, int total) const override {
        return QStringLiteral("%1/%2 done").arg(done).arg(total);
    }
    QString close() const override { return QStringLiteral("Close"); }
    QString cancel() const override { return QStringLiteral("Cancel"); }
    // Begins with a space so that it can follow a figure directly: "1,200" and this text give
    // "1,200 tokens".
    QString usageTokensSuffix() const override { return QStringLiteral(" tokens"); }
    QString usageInput() const override { return QStringLiteral("Input: "); }
    // Opens with a middle dot because it carries on the line that usageInput starts. With figures
    // after each, the two read "Input: 900 · Output: 120", so the spaces at the ends are needed.
    QString usageOutput() const override { return QStringLiteral(" · Output: "); }
    QString usageCacheRead() const override { return QStringLiteral("Read from the prompt cache: "); }
    // Spells out the path to a settings page, so it has to follow a renaming of that page or of
    // Settings itself.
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
    // Nothing is added to number, so a zero-based index would show the first image as 0. Passing 3
    // and 5 gives "3 of 5".
    QString imagePosition(int number, int count) const override {
        return QStringLiteral("%1 of %2").arg(number).arg(count);
    }
    QString conversationStoreBusy(const QString &folder) const override {
        // Adjacent literals are one string to the compiler, so the space at the end of the first
        // piece is what keeps "to" and "them" apart. arg then works on the whole text, wherever
        // the marker stands.
        return QStringLiteral(
                   "Another Pelto is already saving the chats in %1, so this one won't save any changes to "
                   "them.")
            .arg(folder);
    }
    // Tells of two effects of one switch. The second, that commands reach services on this same
    // computer, is easy to miss when reading about a network, so a shorter wording should keep it.
    QString sandboxNetworkNote() const override {
        return QStringLiteral(
            "For installing packages and fetching from remotes. It also lets sandboxed commands reach the services "
            "running on this computer, like local servers, databases and the desktop's own services.");
    }

    // ---- App shell: start-up, window, platform services
    QString localeName() const override { return QStringLiteral("en"); }
    QString revealInFileManager() const override { return QStringLiteral("Show in File Manager"); }
    QString back() const override { return QStringLiteral("Back"); }
    // Says that the setting goes back at the next start, so it fits a setting that is in effect
    // now but wasn't stored. The error is joined on at the end, and no full stop follows it.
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
    // The name is passed on as given, so changing "-" to "_" has to be done before the call.
    QString builtInCommandDescription(const QString &name) const override { return builtInCommandText(name, false); }
    QString doctorPurpose(const QString &tool) const override { return doctorPurposeText(tool, false); }
    // Noun, verb and pronouns all change with the count, so the sentence is joined from pieces. 1
    // gives "A chat is still working. Quitting cuts its reply off where it is", and 3 gives "3
    // chats are still working. Quitting cuts their replies off where they are". The last piece,
    // about opening Pelto again, is the same for both. 0 would take the plural, so the text is
    // meant for at least one running chat.
    QString quitWhileRunningMessage(int n) const override {
        // One flag steers the three choices below, so the parts of the sentence can't disagree in
        // number.
        const bool one = n == 1;
        // The parentheses around each choice are needed because + binds tighter than ?:. Without
        // the first pair, the rest of the sentence would belong to the plural branch alone, and a
        // single chat would get just "A chat is".
        return (one ? QStringLiteral("A chat is") : QString::number(n) + QStringLiteral(" chats are")) +
               QStringLiteral(" still working. Quitting cuts ") +
               (one ? QStringLiteral("its reply") : QStringLiteral("their replies")) + QStringLiteral(" off where ") +
               (one ? QStringLiteral("it is") : QStringLiteral("they are")) +
               QStringLiteral("; each says so when Pelto opens again, with Continue to carry on.");
    }
    // The only one of the three restore texts in which the chat moves too: it goes on from the
    // message, and the later replies are kept as another version. The literal starts with a space
    // and in mid-sentence because filesGoBack has begun it. For 2 files the text opens "These 2
    // files go back to how they were before this message".
    QString rewindFilesMessage(int n) const override {
        return filesGoBack(n) +
               QStringLiteral(
                   " before this message, and the chat carries on from it; the replies after it stay as "
                   "another version to switch back to. Changes made to the files since, including your "
                   "own, will be lost.");
    }
    // Here only the files change, so the closing words that the chat stays as it is mark the
    // difference from rewindFilesMessage. One file gives "This file goes back to how it was before
    // this message."
    QString restoreFilesMessage(int n) const override {
        return filesGoBack(n) + QStringLiteral(
                                    " before this message. Changes made since, including your own, will be lost; the "
                                    "chat stays as it is.");
    }
    // Measures from a checkpoint instead of a message. The part after the comma settles which side
    // of it is meant: the changes that follow the checkpoint are undone.
    QString restoreCheckpointMessage(int n) const override {
        return filesGoBack(n) + QStringLiteral(
                                    " at this checkpoint, before the changes after it. Changes made since, including "
                                    "your own, will be lost; the chat stays as it is.");
    }
    // The "it" in "since it last read" is the chat and stays the same for any count; only the
    // pronoun after "changed" follows the number of files. So 4 gives "4 files were changed
    // outside this chat since it last read or changed them".
    QString restoreFilesEditedWarning(int n) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("1 file was") : QString::number(n) + QStringLiteral(" files were")) +
               QStringLiteral(" changed outside this chat since it last read or changed ") +
               (one ? QStringLiteral("it") : QStringLiteral("them")) +
               QStringLiteral("; restoring overwrites those changes.");
    }
    // n counts the files that are left alone, not those that are restored. The colon is part of
    // the first choice, since the reason follows it. With 2 the text begins "2 files stay as they
    // are: Git brought their latest versions in after this point".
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
    // n counts the other chats, not the files. names arrives as finished text, so the caller joins
    // the file names beforehand; joinNames makes such a list. For 1 the opening is "Another chat
    // is" without a figure, and for 2 it is "2 other chats are".
    QString restoreFilesBlocked(int n, const QString &names) const override {
        const bool one = n == 1;
        return (one ? QStringLiteral("Another chat is") : QString::number(n) + QStringLiteral(" other chats are")) +
               QStringLiteral(" still working on these files: ") + names + QStringLiteral(". Restore once ") +
               (one ? QStringLiteral("it finishes or is stopped") : QStringLiteral("they finish or are stopped")) +
               QStringLiteral(", so that neither overwrites the other's changes.");
    }
    // Each count chooses its own plural, since one can be 1 while the other isn't: 1 and 3 give "1
    // commit · 3 files". Zero takes the plural, as in "0 files".
    QString gitMergeSummary(int commits, int files) const override {
        return (commits == 1 ? QStringLiteral("1 commit") : QString::number(commits) + QStringLiteral(" commits")) +
               QStringLiteral(" · ") +
               (files == 1 ? QStringLiteral("1 file") : QString::number(files) + QStringLiteral(" files"));
    }
    QString gitPushTo(const QString &remote) const override { return QStringLiteral("Push to ") + remote; }
    QString gitDeleteOnRemote(const QString &remote) const override {
        return QStringLiteral("Delete on ") + remote + QStringLiteral("…");
    }
    // ---- Replies: formatted text, selection, quoting and code blocks
    QString addToComposer() const override { return QStringLiteral("Add to composer"); }
    QString selectionCopy() const override { return QStringLiteral("Copy"); }
    QString selectionSelectAll() const override { return QStringLiteral("Select all"); }
    QString linkConfirmTitle() const override { return QStringLiteral("Open this link?"); }
    // The target comes first, with an empty line after it, so the user sees what will be opened
    // before the explanation. It is put in without shortening or escaping, and the line breaks are
    // plain \n characters, so the text is written to be shown as plain text.
    QString linkConfirmMessage(const QString &target) const override {
        return QStringLiteral("%1\n\nThis link isn't a web page: it opens in whatever program is set up for it.")
            .arg(target);
    }
    QString linkConfirmOpen() const override { return QStringLiteral("Open"); }
    // The host tells the user which server the click will contact, as the image isn't fetched
    // before it.
    QString replyImageLoadTip(const QString &host) const override {
        return QStringLiteral("Click to load the image from %1").arg(host);
    }
    QString codeLanguageFallback() const override { return QStringLiteral("code"); }
    QString codeShowTheCode() const override { return QStringLiteral("Show the code"); }
    QString codeShowTheDiagram() const override { return QStringLiteral("Show the diagram"); }
    QString codePreviewInBrowser() const override { return QStringLiteral("Preview in the browser"); }
    QString codeWrapLongLines() const override { return QStringLiteral("Wrap long lines"); }
    QString codeSaveToFile() const override { return QStringLiteral("Save to a file…"); }
    QString codeSaved(const QString &name) const override { return QStringLiteral("Saved %1").arg(name); }
    // Worded for counts above 1: 40 gives "Show all 40 lines".
    QString codeShowAllLines(int count) const override { return QStringLiteral("Show all %1 lines").arg(count); }
    QString codeShowLess() const override { return QStringLiteral("Show less"); }
    QString codeCopy() const override { return QStringLiteral("Copy"); }
    QString codeCopied() const override { return QStringLiteral("Copied"); }

    // ---- Home workspace: shortcuts, layout, inspector and error toasts
    QString shortcutLabel(const QString &name) const override { return shortcutLabelText(name, false); }
    // The group numbers are places in this table, so its order is part of the contract with the
    // caller: 0 is "General" and 3 is "Pages". Reordering the names would put the wrong heading
    // over a group without any error.
    QString shortcutGroup(int group) const override {
        // Static, so the table isn't set up again on each call. The names are plain ASCII, which
        // fromLatin1 reads correctly; a name with a dash or an ellipsis would need fromUtf8.
        static const char *const names[] = {"General", "Chat", "Panels", "Pages"};
        // The range is tested before the array is read, so -1 and 4 give an empty string instead
        // of a read outside it. The 4 is the length of the table written out and must grow with
        // it.
        return group >= 0 && group < 4 ? QString::fromLatin1(names[group]) : QString();
    }
    QString keyboardShortcuts() const override { return QStringLiteral("Keyboard shortcuts"); }
    QString editorKeys() const override { return QStringLiteral("Editor"); }
    QString messageBoxKeys() const override { return QStringLiteral("In the message box"); }
    QString chatsButton() const override { return QStringLiteral("Chats"); }
    QString showSidebar() const override { return QStringLiteral("Show sidebar"); }
    // Speaks of the right edge, so it holds only while the inspector sits on that side of the
    // window.
    QString inspectorResizeTip() const override {
        return QStringLiteral("Drag to resize, or to the right edge to close");
    }
    // This class keeps no order of panels of its own; the number goes straight to
    // inspectorPanelText.
    QString inspectorPanel(int panel) const override { return inspectorPanelText(panel, false); }
    QString inspectorMore() const override { return QStringLiteral("More"); }
    QString hideInspector() const override { return QStringLiteral("Hide inspector"); }
    QString showInspector() const override { return QStringLiteral("Show inspector"); }
    QString topBarTerminal() const override { return QStringLiteral("Terminal"); }
    QString topBarToggleTerminal() const override { return QStringLiteral("Toggle terminal"); }
    QString topBarProjects() const override { return QStringLiteral("Projects"); }
    // Names both directions, so the same text holds whether the projects are showing or not.
    QString topBarShowProjects() const override { return QStringLiteral("Show or hide the projects"); }
    QString topBarSession() const override { return QStringLiteral("Session"); }
    QString topBarSessionDetails() const override { return QStringLiteral("Session details"); }
    QString topBarClearCoordinator() const override { return QStringLiteral("Clear the coordinator's messages"); }
    QString topBarNewChat() const override { return QStringLiteral("New chat"); }
    QString summarizeEarlierMessages() const override { return QStringLiteral("Summarize earlier messages"); }
    // The running form of summarizeEarlierMessages. The two should keep the same words apart from
    // the verb, so that the user recognises the action just started.
    QString summarizingEarlierMessages() const override { return QStringLiteral("Summarizing earlier messages…"); }
    QString inspectorTabsGroup() const override { return QStringLiteral("Choose what the inspector shows"); }
    // The folder opens the sentence and so is joined in front: "/tmp/notes" gives "/tmp/notes
    // isn't in a git repository", followed by what that means for the chat.
    QString worktreeNotInRepository(const QString &folder) const override {
        return folder + QStringLiteral(" isn't in a git repository, so the chat can't have a worktree of its own.");
    }
    // The pattern of most error texts here: what failed, a colon and a space, then the cause as it
    // came. The cause isn't translated, and an empty one leaves the text ending after the colon.
    QString worktreeNotMade(const QString &cause) const override {
        return QStringLiteral("Couldn't make a worktree: ") + cause;
    }
    // Says that saving is being tried again, so it fits only a failure after which another try
    // follows. The colon comes after that sentence, which puts the cause at the very end.
    QString chatsNotSaved(const QString &cause) const override {
        return QStringLiteral(
                   "Couldn't save your chats, so recent changes may be lost if the app closes. Trying again "
                   "shortly: ") +
               cause;
    }
    QString chatsNotRead(const QString &cause) const override {
        return QStringLiteral("Couldn't read your saved chats: ") + cause;
    }
    QString chatNotOpened(const QString &cause) const override {
        return QStringLiteral("Couldn't open the chat: ") + cause;
    }
    QString conversationNotSummarized(const QString &cause) const override {
        return QStringLiteral("Couldn't summarize the conversation: ") + cause;
    }
    // provider has to be the bare name, because the text adds "API key" itself: "Bedrock" gives
    // "Add your Bedrock API key in Settings first."
    QString addApiKeyFirst(const QString &provider) const override {
        return QStringLiteral("Add your ") + provider + QStringLiteral(" API key in Settings first.");
    }

    // ---- Transcript: rows, dividers, reasoning, activity line and copy button
    QString transcriptJumpToLatest() const override { return QStringLiteral("Jump to latest"); }
    QString transcriptPreviousVersion() const override { return QStringLiteral("Previous version"); }
    QString transcriptNextVersion() const override { return QStringLiteral("Next version"); }
    QString transcriptToday() const override { return QStringLiteral("Today"); }
    QString transcriptYesterday() const override { return QStringLiteral("Yesterday"); }
    QString transcriptSwitchedTo(const QString &model) const override { return QStringLiteral("Switched to ") + model; }
    QString transcriptEarlierSummarized() const override { return QStringLiteral("Earlier messages summarized"); }
    QString transcriptSummaryTitle() const override { return QStringLiteral("Summary of earlier messages"); }
    // The words "above it" rely on the summary standing below the messages it replaces.
    QString transcriptSummaryNote() const override {
        return QStringLiteral("The model gets this summary in place of the messages above it.");
    }
    QString transcriptRetry() const override { return QStringLiteral("Retry"); }
    QString reasoningThinking() const override { return QStringLiteral("Thinking…"); }
    QString reasoningThoughts() const override { return QStringLiteral("Thoughts"); }
    // The duration arrives as finished text with its unit, since nothing is added after it: "12s"
    // gives "Thought for 12s".
    QString reasoningThoughtFor(const QString &duration) const override {
        return QStringLiteral("Thought for ") + duration;
    }
    QString activityWorking() const override { return QStringLiteral("Working…"); }
    QString activityUsingComputer() const override { return QStringLiteral("Using the computer…"); }
    QString activityUsingApp(const QString &app) const override { return QStringLiteral("Using %1…").arg(app); }
    QString activityWaitingForAnswer() const override { return QStringLiteral("Waiting for your answer"); }
    // 2 and 5 give "Trying again (2 of 5)…". The parameters are qint64 because they must match the
    // base; with int, override would refuse to compile.
    QString activityRetryingOf(qint64 attempt, qint64 attempts) const override {
        return QStringLiteral("Trying again (%1 of %2)…").arg(attempt).arg(attempts);
    }
    QString activityRetryingReason(qint64 attempt, const QString &reason) const override {
        // The number goes in first and the reason last, and that order matters. A reason may hold
        // a percent sign with a digit after it, and once it is in, no further arg call searches
        // the text. Filled in the other way round, the number could land inside the reason. 3 and
        // "timeout" give "Trying again (3): timeout".
        return QStringLiteral("Trying again (%1): %2").arg(attempt).arg(reason);
    }
    // Names the key in words, so it has to change along with the shortcut.
    QString activityEscToStop() const override { return QStringLiteral("Esc to stop"); }
    QString copyButtonCopy() const override { return QStringLiteral("Copy"); }
    QString copyButtonCopied() const override { return QStringLiteral("Copied"); }

    // ---- Message box: writing, sending, modes, key hints, the approval and queued bars
    QString composerModeAnnouncement(const QString &label) const override { return QStringLiteral("Mode: ") + label; }
    // This and the next three names each have a description below that states the mode's rule. If
    // a mode comes to behave otherwise, its description is the text that must follow.
    QString composerModeAsk() const override { return QStringLiteral("Ask first"); }
    QString composerModeAcceptEdits() const override { return QStringLiteral("Accept edits"); }
    QString composerModeAutoRun() const override { return QStringLiteral("Auto-run"); }
    QString composerModePlan() const override { return QStringLiteral("Plan mode"); }
    QString composerModeAskDescription() const override {
        return QStringLiteral("Ask before each change and each command");
    }
    // Holds two limits: edits go through without asking only inside the project, and commands
    // still ask. Both must survive a rewording, as the user chooses the mode by them.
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
    // Reads as an instruction from the user to the agent, with a full stop, and not as a button's
    // label.
    QString planApprovalText() const override { return QStringLiteral("Implement the plan."); }
    QString composerReplyTo(const QString &agent) const override {
        return QStringLiteral("Reply to ") + agent + QStringLiteral("…");
    }
    QString composerPlaceholder() const override { return QStringLiteral("How can I help you today?"); }
    QString composerMemory() const override { return QStringLiteral("Memory"); }
    QString composerExpandEditor() const override { return QStringLiteral("Expand editor"); }
    QString composerShellNote() const override {
        return QStringLiteral("Runs in the chat's folder; what it prints goes with your next message");
    }
    // Gives two file names because the note may go to either one. They are names on disk, so they
    // keep their exact spelling.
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
    // Describes a worktree that is still to be made, so it has no branch or path to show;
    // composerWorksOn names both once they are known.
    QString composerNewWorktree() const override {
        return QStringLiteral(
            "The new chat gets a git worktree and branch of its own, so its changes stay apart from this folder and "
            "from other chats");
    }
    QString composerWorksOn(const QString &branch, const QString &path) const override {
        // One arg call takes both strings, so a percent sign in the branch's name can't catch the
        // path. "fix-login" and "/tmp/wt" give "Works on fix-login in a worktree at /tmp/wt".
        return QStringLiteral("Works on %1 in a worktree at %2").arg(branch, path);
    }
    // The limit is part of the text and isn't passed in, so this must be edited whenever the
    // number of files allowed changes.
    QString composerAttachmentLimit() const override { return QStringLiteral("You can attach up to 5 files."); }
    // Repeats the words of messageBoxKeys without calling it, so a change to one heading doesn't
    // reach the other.
    QString composerKeysHeading() const override { return QStringLiteral("In the message box"); }
    // The hints from here to composerKeyAllKeys are lower-case phrases that say what a key does.
    // Buttons start with a capital, as composerSend does, which is why "send" and "Send" are
    // separate texts.
    QString composerKeySend() const override { return QStringLiteral("send"); }
    QString composerKeyNewLine() const override { return QStringLiteral("new line"); }
    QString composerKeyCommands() const override { return QStringLiteral("commands"); }
    QString composerKeyFiles() const override { return QStringLiteral("files"); }
    QString composerKeyShellCommand() const override { return QStringLiteral("shell command"); }
    QString composerKeyRemember() const override { return QStringLiteral("remember"); }
    QString composerKeyPreviousMessages() const override { return QStringLiteral("previous messages"); }
    QString composerKeySearchPrevious() const override { return QStringLiteral("search previous messages"); }
    // Covers both putting a draft away and fetching one, so neither half can be dropped from the
    // hint.
    QString composerKeyStash() const override { return QStringLiteral("stash the draft, or bring one back"); }
    QString composerKeyAllow() const override { return QStringLiteral("allow"); }
    QString composerKeyDecline() const override { return QStringLiteral("decline"); }
    QString composerKeyStop() const override { return QStringLiteral("stop"); }
    QString composerKeyQueue() const override { return QStringLiteral("queue"); }
    QString composerKeyEditQueued() const override { return QStringLiteral("edit queued"); }
    QString composerKeyRun() const override { return QStringLiteral("run"); }
    QString composerKeySaveNote() const override { return QStringLiteral("save note"); }
    QString composerKeyAllKeys() const override { return QStringLiteral("all keys"); }
    QString approvalWaiting() const override { return QStringLiteral("A step is waiting for your approval"); }
    QString approvalAllow() const override { return QStringLiteral("Allow"); }
    QString approvalDecline() const override { return QStringLiteral("Decline"); }
    QString queuedWord() const override { return QStringLiteral("Queued"); }
    QString queuedNotSent() const override { return QStringLiteral("Not sent"); }
    // The arrow in parentheses is the key for this action and has to follow a change of the
    // shortcut.
    QString queuedEdit() const override { return QStringLiteral("Edit (↑)"); }
    QString queuedDontSend() const override { return QStringLiteral("Don't send"); }
    QString queuedActions() const override { return QStringLiteral("Queued message actions"); }
    // The verbs from here on come in pairs, the refusal being the same verb after "Don't".
    // Changing one means changing its partner, or the two answers no longer belong to the same
    // question.
    QString toolVerbApply() const override { return QStringLiteral("Apply"); }
    QString toolVerbDontApply() const override { return QStringLiteral("Don't apply"); }
    QString toolVerbAllow() const override { return QStringLiteral("Allow"); }
    QString toolVerbDontAllow() const override { return QStringLiteral("Don't allow"); }
    QString toolVerbRun() const override { return QStringLiteral("Run"); }
    QString toolVerbDontRun() const override { return QStringLiteral("Don't run"); }
    // The first of three grades, from reading, through changing this computer, to reaching beyond
    // it. The last grade also takes in what can't be undone, so its "or" joins two separate
    // grounds.
    QString toolRiskReads() const override { return QStringLiteral("Only reads"); }
    QString toolRiskChanges() const override { return QStringLiteral("Changes this computer"); }
    QString toolRiskReachesOut() const override { return QStringLiteral("Reaches outside or can't be undone"); }
    // With the next two, answers whether a step can be taken back: yes, no, or not known for
    // certain. The first two mention Restore by name and so depend on what that feature is called.
    QString toolUndoRestorable() const override { return QStringLiteral("Restore can put this back."); }
    QString toolUndoNotByRestore() const override { return QStringLiteral("Restore can't put this back."); }
    QString toolUndoMayNot() const override { return QStringLiteral("This may not be undone."); }
    QString toolStatusStopped() const override { return QStringLiteral("Stopped"); }
    QString toolStatusRunning() const override { return QStringLiteral("Running…"); }
    // Only 1 has a wording of its own; 0 gives "0 tool uses" and 12 gives "12 tool uses".
    QString toolUses(qint64 n) const override {
        return n == 1 ? QStringLiteral("1 tool use") : QStringLiteral("%1 tool uses").arg(n);
    }
    QString toolStatusWaitingTurn() const override { return QStringLiteral("Waiting its turn"); }
    QString toolStatusNeedsApproval() const override { return QStringLiteral("Needs approval"); }
    QString toolStatusDeclined() const override { return QStringLiteral("Declined"); }
    QString toolStatusTimedOut() const override { return QStringLiteral("Timed out"); }
    QString toolStatusFailed() const override { return QStringLiteral("Failed"); }
    // The code is written in decimal with its sign, so -1 gives "Exit code -1".
    QString toolStatusExitCode(qint64 n) const override { return QStringLiteral("Exit code %1").arg(n); }
    QString toolNoChanges() const override { return QStringLiteral("No changes"); }
    QString toolNoOutput() const override { return QStringLiteral("No output"); }
    // Ends in a colon because the list of files is to follow it. No files would give "Changed 0
    // files:", so an empty list needs another text, such as toolNoChanges.
    QString toolChangedFiles(qint64 n) const override {
        return n == 1 ? QStringLiteral("Changed 1 file:") : QStringLiteral("Changed %1 files:").arg(n);
    }
    QString toolAskCreate(const QString &title) const override { return QStringLiteral("Create %1?").arg(title); }
    QString toolAskChange(const QString &title) const override {
        return QStringLiteral("Make this change to %1?").arg(title);
    }
    // The count changes "this change" as well as "file", so each form is a whole sentence. 3 gives
    // "Make these changes to 3 files?".
    QString toolAskPatch(qint64 n) const override {
        return n == 1 ? QStringLiteral("Make this change to 1 file?")
                      : QStringLiteral("Make these changes to %1 files?").arg(n);
    }
    // One question covers two grounds, a path outside the project and a file that may hold
    // secrets. It doesn't say which of them applied, so the same text serves both.
    QString toolAskRead(const QString &path) const override {
        return QStringLiteral("Let the model read %1? It's outside the project folder or may hold secrets.").arg(path);
    }
    // Says "this page" without naming it, so the address has to be shown next to the question for
    // the user to judge it.
    QString toolAskFetch() const override {
        return QStringLiteral("Let the model fetch this page? The site sees everything in its address.");
    }
    QString toolAskUseApp(const QString &app) const override {
        // %1 stands twice and a single arg call fills both, because arg replaces each occurrence
        // of the lowest marker. "Notes" gives "Let the model use Notes? It will see Notes's
        // windows". A second arg call would find no marker left.
        return QStringLiteral(
                   "Let the model use %1? It will see %1's windows, their contents and the clipboard, and can click, "
                   "type and pick menu items in it until this chat ends.")
            .arg(app);
    }
    // Carries the same warning as toolAskRunOutsideIn, which adds the folder. The two should be
    // reworded together, so that naming a folder doesn't seem to change the risk.
    QString toolAskRunOutside() const override {
        return QStringLiteral("Run this command outside the sandbox? It can change any file and reach the network.");
    }
    QString toolAskRunHere() const override { return QStringLiteral("Run this command on your computer?"); }
    QString toolAskRunIn(const QString &folder) const override {
        return QStringLiteral("Run this command in %1?").arg(folder);
    }
    QString toolAskRunOutsideIn(const QString &folder) const override {
        return QStringLiteral(
                   "Run this command outside the sandbox, in %1? It can change any file and reach the network.")
            .arg(folder);
    }
    QString toolAllowApp(const QString &app) const override { return QStringLiteral("Always allow %1").arg(app); }
    QString toolAllowInProject() const override { return QStringLiteral("Always allow in this project:"); }
    // The settings file and the /permissions command are given literally because the user is meant
    // to go and find them. They must match the real names and stay the same in any language.
    QString toolAllowInProjectTip() const override {
        return QStringLiteral(
            "Adds the rule to the project's .claude/settings.local.json, which Claude Code follows too. Type "
            "/permissions to see or remove it.");
    }
    QString toolAcceptEdits() const override { return QStringLiteral("Accept edits in this chat"); }
    // Reaches only as far as this chat, where toolAllowInProject covers the project. That wording
    // is what tells the user how far the consent goes.
    QString toolAllowInChat() const override { return QStringLiteral("Always allow in this chat"); }
    QString diffFileNew() const override { return QStringLiteral("New"); }
    QString diffFileDeleted() const override { return QStringLiteral("Deleted"); }
    QString diffBinaryNotShown() const override { return QStringLiteral("Binary file not shown"); }
    QString diffNothingToShow() const override { return QStringLiteral("No changes to show"); }
    // n is the number of lines left out, not the number shown: with 400 of 500 lines on screen,
    // 100 has to be passed.
    QString diffMoreLines(qint64 n) const override { return QStringLiteral("%1 more lines not shown").arg(n); }
    // Names the view that a click leads to, as does the next text, and not the view that is
    // showing.
    QString diffShowUnified() const override { return QStringLiteral("Show unified"); }
    QString diffShowSideBySide() const override { return QStringLiteral("Show side by side"); }
    QString gitViewOptions() const override { return QStringLiteral("View options"); }
    QString gitViewAsTree() const override { return QStringLiteral("View as Tree"); }
    QString gitViewAsList() const override { return QStringLiteral("View as List"); }
    // Written in the user's voice, as "my changes" shows, with a colon for the comments that
    // follow.
    QString diffReviewCommentsHeading() const override { return QStringLiteral("Review comments on my changes:"); }

private:
    // The opening the three restore messages share.
    static QString filesGoBack(int n) {
        // The result is an open sentence without a full stop, and the caller goes on with a piece
        // that begins with a space. 1 gives "This file goes back to how it was", and 5 gives
        // "These 5 files go back to how they were".
        const bool one = n == 1;
        // arg belongs to the plural literal alone. The singular has no marker, so calling arg on
        // it would only make Qt print a warning.
        return (one ? QStringLiteral("This file goes") : QStringLiteral("These %1 files go").arg(n)) +
               QStringLiteral(" back to how ") + (one ? QStringLiteral("it was") : QStringLiteral("they were"));
    }
};

}  // namespace pelto
