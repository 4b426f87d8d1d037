#pragma once

#include <QLocale>
#include <QString>

#include "app_locale.h"

namespace pelto {

// The text catalogue of the app's language. Each text the user sees is one member, given in
// English by AppLocalizationsEn and in Traditional Chinese by AppLocalizationsZh.
class AppLocalizations {
public:
    enum class Language { english, chinese };

    virtual ~AppLocalizations() = default;

    // The catalogue of the app's current language (English until one is chosen).
    static const AppLocalizations &current();
    static void setLanguage(Language language);
    static Language language();
    // The locale the app runs in; setting it also picks the catalogue of its language.
    static const AppLocale &locale();
    static void setLocale(const AppLocale &locale);

    virtual bool isChinese() const = 0;

    // Shared controls
    virtual QString close() const = 0;
    virtual QString cancel() const = 0;

    // Usage figures under replies and in the top bar
    virtual QString usageTokensSuffix() const = 0;
    virtual QString usageInput() const = 0;
    virtual QString usageOutput() const = 0;
    virtual QString usageCacheRead() const = 0;
    virtual QString usageEstimated() const = 0;
    virtual QString usageUnpriced() const = 0;
    virtual QString usageModel() const = 0;

    // Image viewer
    virtual QString viewFullScreen() const = 0;
    virtual QString imageCouldNotBeShown() const = 0;
    virtual QString zoomOut() const = 0;
    virtual QString zoomIn() const = 0;
    virtual QString fitToWindow() const = 0;
    virtual QString saveImage() const = 0;
    virtual QString savedTheImage() const = 0;
    virtual QString previousImage() const = 0;
    virtual QString nextImage() const = 0;
    // The position of an image among several: `number` counts from 1.
    virtual QString imagePosition(int number, int count) const = 0;

    // Saved chats
    // Another running copy of the app (or another program) writes the chats in `folder`.
    virtual QString conversationStoreBusy(const QString &folder) const = 0;

    // Agent settings
    // Under the switch that lets sandboxed commands use the network.
    virtual QString sandboxNetworkNote() const = 0;

    // ---- App shell: start-up, window, platform services
    // The catalogue's canonical locale name, "en", "zh" or "zh_Hant"; the plural rules read it.
    virtual QString localeName() const = 0;
    virtual QString revealInFileManager() const = 0;
    // The back button of page headers.
    virtual QString back() const = 0;
    // A setting that could not be written, followed by the error.
    virtual QString settingNotSaved(const QString &error) const = 0;
    virtual QString appearanceTheme() const = 0;
    virtual QString appearanceLanguage() const = 0;
    virtual QString appearanceSystem() const = 0;
    virtual QString appearanceLight() const = 0;
    virtual QString appearanceDark() const = 0;
    // The two language names read the same in both catalogues: each in its own language.
    QString languageEnglish() const { return QStringLiteral("English"); }
    QString languageTraditionalChinese() const { return QStringLiteral("繁體中文"); }
    virtual QString appearanceDescription() const = 0;

    // A built-in slash command's one-line description, by its name with "_" for "-"; empty for any
    // other name.
    virtual QString builtInCommandDescription(const QString &name) const = 0;
    // What an outside tool is needed for, in the doctor's report; empty for any other tool.
    virtual QString doctorPurpose(const QString &tool) const = 0;
    // Counts choose the singular wording for exactly 1 and write other counts as plain numbers.
    virtual QString quitWhileRunningMessage(int chats) const = 0;
    virtual QString rewindFilesMessage(int files) const = 0;
    virtual QString restoreFilesMessage(int files) const = 0;
    virtual QString restoreCheckpointMessage(int files) const = 0;
    virtual QString restoreFilesEditedWarning(int files) const = 0;
    virtual QString restoreFilesFromHistoryNote(int files) const = 0;
    virtual QString restoreFilesBlocked(int chats, const QString &names) const = 0;
    virtual QString gitMergeSummary(int commits, int files) const = 0;
    virtual QString gitPushTo(const QString &remote) const = 0;
    virtual QString gitDeleteOnRemote(const QString &remote) const = 0;
    // ---- Replies: formatted text, selection, quoting and code blocks
    virtual QString addToComposer() const = 0;
    virtual QString selectionCopy() const = 0;
    virtual QString selectionSelectAll() const = 0;
    // A link of a scheme other than the web's or mail's opens only after the user agrees.
    virtual QString linkConfirmTitle() const = 0;
    virtual QString linkConfirmMessage(const QString &target) const = 0;
    virtual QString linkConfirmOpen() const = 0;
    // A web image in a reply loads only when clicked.
    virtual QString replyImageLoadTip(const QString &host) const = 0;
    virtual QString codeLanguageFallback() const = 0;
    virtual QString codeShowTheCode() const = 0;
    virtual QString codeShowTheDiagram() const = 0;
    virtual QString codePreviewInBrowser() const = 0;
    virtual QString codeWrapLongLines() const = 0;
    virtual QString codeSaveToFile() const = 0;
    virtual QString codeSaved(const QString &name) const = 0;
    virtual QString codeShowAllLines(int count) const = 0;
    virtual QString codeShowLess() const = 0;
    virtual QString codeCopy() const = 0;
    virtual QString codeCopied() const = 0;

    // ---- Home workspace: shortcuts, layout, inspector and error toasts
    // A shortcut's label by the table member's name; empty for another name.
    virtual QString shortcutLabel(const QString &name) const = 0;
    // The headings of the shortcut list by group: general, chat, panels, pages.
    virtual QString shortcutGroup(int group) const = 0;
    virtual QString keyboardShortcuts() const = 0;
    virtual QString editorKeys() const = 0;
    virtual QString messageBoxKeys() const = 0;
    virtual QString chatsButton() const = 0;
    virtual QString showSidebar() const = 0;
    virtual QString inspectorResizeTip() const = 0;
    // An inspector panel's name by its place in the panel list.
    virtual QString inspectorPanel(int panel) const = 0;
    virtual QString inspectorMore() const = 0;
    virtual QString hideInspector() const = 0;
    virtual QString showInspector() const = 0;
    // The chat's top bar: its own entries and the "More" menu's.
    virtual QString topBarTerminal() const = 0;
    virtual QString topBarToggleTerminal() const = 0;
    virtual QString topBarProjects() const = 0;
    virtual QString topBarShowProjects() const = 0;
    virtual QString topBarSession() const = 0;
    virtual QString topBarSessionDetails() const = 0;
    virtual QString topBarClearCoordinator() const = 0;
    virtual QString topBarNewChat() const = 0;
    virtual QString summarizeEarlierMessages() const = 0;
    virtual QString summarizingEarlierMessages() const = 0;
    virtual QString inspectorTabsGroup() const = 0;
    virtual QString worktreeNotInRepository(const QString &folder) const = 0;
    virtual QString worktreeNotMade(const QString &cause) const = 0;
    virtual QString chatsNotSaved(const QString &cause) const = 0;
    virtual QString chatsNotRead(const QString &cause) const = 0;
    virtual QString chatNotOpened(const QString &cause) const = 0;
    virtual QString conversationNotSummarized(const QString &cause) const = 0;
    virtual QString addApiKeyFirst(const QString &provider) const = 0;
    // ---- Transcript: rows, dividers, reasoning, activity line and copy button
    virtual QString transcriptJumpToLatest() const = 0;
    virtual QString transcriptPreviousVersion() const = 0;
    virtual QString transcriptNextVersion() const = 0;
    virtual QString transcriptToday() const = 0;
    virtual QString transcriptYesterday() const = 0;
    virtual QString transcriptSwitchedTo(const QString &model) const = 0;
    virtual QString transcriptEarlierSummarized() const = 0;
    virtual QString transcriptSummaryTitle() const = 0;
    virtual QString transcriptSummaryNote() const = 0;
    virtual QString transcriptRetry() const = 0;
    // The header of a reasoning block: still thinking, how long it thought, or neither known.
    virtual QString reasoningThinking() const = 0;
    virtual QString reasoningThoughts() const = 0;
    virtual QString reasoningThoughtFor(const QString &duration) const = 0;
    virtual QString activityWorking() const = 0;
    virtual QString activityUsingComputer() const = 0;
    virtual QString activityUsingApp(const QString &app) const = 0;
    virtual QString activityWaitingForAnswer() const = 0;
    virtual QString activityRetryingOf(qint64 attempt, qint64 attempts) const = 0;
    virtual QString activityRetryingReason(qint64 attempt, const QString &reason) const = 0;
    virtual QString activityEscToStop() const = 0;
    virtual QString copyButtonCopy() const = 0;
    virtual QString copyButtonCopied() const = 0;

    // ---- Conversation sidebar: chat list, rows, headers, marks and search field
    virtual QString sidebarHide() const = 0;
    virtual QString sidebarNewChat() const = 0;
    virtual QString sidebarBoard() const = 0;
    virtual QString sidebarCoordinator() const = 0;
    virtual QString sidebarArtifacts() const = 0;
    virtual QString sidebarMedia() const = 0;
    virtual QString sidebarScheduled() const = 0;
    virtual QString sidebarComputers() const = 0;
    virtual QString sidebarChats() const = 0;
    virtual QString sidebarSelectSeveralHint() const = 0;
    virtual QString sidebarNoMatchingChats() const = 0;
    virtual QString sidebarChatsShowHere() const = 0;
    virtual QString sidebarRestartToUpdate() const = 0;
    virtual QString sidebarSettings() const = 0;
    virtual QString sidebarPinned() const = 0;
    virtual QString sidebarNoProject() const = 0;
    virtual QString sidebarToday() const = 0;
    virtual QString sidebarYesterday() const = 0;
    virtual QString sidebarPrevious7Days() const = 0;
    virtual QString sidebarPrevious30Days() const = 0;
    virtual QString sidebarOlder() const = 0;
    virtual QString sidebarUsingComputer() const = 0;
    virtual QString sidebarPin() const = 0;
    virtual QString sidebarUnpin() const = 0;
    virtual QString sidebarMoveUp() const = 0;
    virtual QString sidebarMoveDown() const = 0;
    virtual QString sidebarRename() const = 0;
    virtual QString sidebarRemoveWorktree() const = 0;
    virtual QString sidebarArchive() const = 0;
    virtual QString sidebarUnarchive() const = 0;
    virtual QString sidebarDelete() const = 0;
    virtual QString sidebarMore() const = 0;
    virtual QString sidebarRenameChat() const = 0;
    virtual QString sidebarSave() const = 0;
    virtual QString sidebarGroupByDate() const = 0;
    virtual QString sidebarGroupByProject() const = 0;
    virtual QString sidebarRecentlyActive() const = 0;
    virtual QString sidebarRecentlyStarted() const = 0;
    virtual QString sidebarTitleOrder() const = 0;
    virtual QString sidebarDropHereToPin() const = 0;
    virtual QString sidebarNewReply() const = 0;
    virtual QString sidebarReplyFailed() const = 0;
    virtual QString sidebarNeedsApproval() const = 0;
    virtual QString sidebarShowMore() const = 0;
    virtual QString sidebarShowLess() const = 0;
    virtual QString sidebarSearchChats() const = 0;
    virtual QString sidebarClearSearch() const = 0;
    virtual QString sidebarArchived(int n) const = 0;
    virtual QString sidebarDeleteChatsIn(const QString &title) const = 0;
    virtual QString sidebarNewChatIn(const QString &title) const = 0;
    virtual QString sidebarSortTooltip(const QString &label) const = 0;
    virtual QString sidebarTodosDone(int done, int total) const = 0;

    // ---- Message box: writing, sending, modes, key hints, the approval and queued bars
    virtual QString composerModeAnnouncement(const QString &label) const = 0;
    virtual QString composerModeAsk() const = 0;
    virtual QString composerModeAcceptEdits() const = 0;
    virtual QString composerModeAutoRun() const = 0;
    virtual QString composerModePlan() const = 0;
    virtual QString composerModeAskDescription() const = 0;
    virtual QString composerModeAcceptEditsDescription() const = 0;
    virtual QString composerModeAutoRunDescription() const = 0;
    virtual QString composerModePlanDescription() const = 0;
    virtual QString composerCoordinatorPlaceholder() const = 0;
    virtual QString composerReplyTo(const QString &agent) const = 0;
    // The message shown when the user approves the agent's plan.
    virtual QString planApprovalText() const = 0;
    virtual QString composerPlaceholder() const = 0;
    virtual QString composerMemory() const = 0;
    virtual QString composerExpandEditor() const = 0;
    virtual QString composerShellNote() const = 0;
    virtual QString composerNoteNote() const = 0;
    virtual QString composerThinkNote() const = 0;
    virtual QString composerRunTooltip() const = 0;
    virtual QString composerRememberTooltip() const = 0;
    virtual QString composerQueueTooltip() const = 0;
    virtual QString composerStop() const = 0;
    virtual QString composerSend() const = 0;
    virtual QString composerSendNow() const = 0;
    virtual QString composerNewWorktree() const = 0;
    virtual QString composerWorksOn(const QString &branch, const QString &path) const = 0;
    virtual QString composerAttachmentLimit() const = 0;
    virtual QString composerKeysHeading() const = 0;
    virtual QString composerKeySend() const = 0;
    virtual QString composerKeyNewLine() const = 0;
    virtual QString composerKeyCommands() const = 0;
    virtual QString composerKeyFiles() const = 0;
    virtual QString composerKeyShellCommand() const = 0;
    virtual QString composerKeyRemember() const = 0;
    virtual QString composerKeyPreviousMessages() const = 0;
    virtual QString composerKeySearchPrevious() const = 0;
    virtual QString composerKeyStash() const = 0;
    virtual QString composerKeyAllow() const = 0;
    virtual QString composerKeyDecline() const = 0;
    virtual QString composerKeyStop() const = 0;
    virtual QString composerKeyQueue() const = 0;
    virtual QString composerKeyEditQueued() const = 0;
    virtual QString composerKeyRun() const = 0;
    virtual QString composerKeySaveNote() const = 0;
    virtual QString composerKeyAllKeys() const = 0;
    virtual QString approvalWaiting() const = 0;
    virtual QString approvalAllow() const = 0;
    virtual QString approvalDecline() const = 0;
    virtual QString queuedWord() const = 0;
    virtual QString queuedNotSent() const = 0;
    virtual QString queuedEdit() const = 0;
    virtual QString queuedDontSend() const = 0;
    virtual QString queuedActions() const = 0;
    virtual QString toolVerbApply() const = 0;
    virtual QString toolVerbDontApply() const = 0;
    virtual QString toolVerbAllow() const = 0;
    virtual QString toolVerbDontAllow() const = 0;
    virtual QString toolVerbRun() const = 0;
    virtual QString toolVerbDontRun() const = 0;
    virtual QString toolRiskReads() const = 0;
    virtual QString toolRiskChanges() const = 0;
    virtual QString toolRiskReachesOut() const = 0;
    virtual QString toolUndoRestorable() const = 0;
    virtual QString toolUndoNotByRestore() const = 0;
    virtual QString toolUndoMayNot() const = 0;
    virtual QString toolStatusStopped() const = 0;
    virtual QString toolStatusRunning() const = 0;
    virtual QString toolUses(qint64 n) const = 0;
    virtual QString toolStatusWaitingTurn() const = 0;
    virtual QString toolStatusNeedsApproval() const = 0;
    virtual QString toolStatusDeclined() const = 0;
    virtual QString toolStatusTimedOut() const = 0;
    virtual QString toolStatusFailed() const = 0;
    virtual QString toolStatusExitCode(qint64 n) const = 0;
    virtual QString toolNoChanges() const = 0;
    virtual QString toolNoOutput() const = 0;
    virtual QString toolChangedFiles(qint64 n) const = 0;
    virtual QString toolAskCreate(const QString &title) const = 0;
    virtual QString toolAskChange(const QString &title) const = 0;
    virtual QString toolAskPatch(qint64 n) const = 0;
    virtual QString toolAskRead(const QString &path) const = 0;
    virtual QString toolAskFetch() const = 0;
    virtual QString toolAskUseApp(const QString &app) const = 0;
    virtual QString toolAskRunOutside() const = 0;
    virtual QString toolAskRunHere() const = 0;
    virtual QString toolAskRunIn(const QString &folder) const = 0;
    virtual QString toolAskRunOutsideIn(const QString &folder) const = 0;
    virtual QString toolAllowApp(const QString &app) const = 0;
    virtual QString toolAllowInProject() const = 0;
    virtual QString toolAllowInProjectTip() const = 0;
    virtual QString toolAcceptEdits() const = 0;
    virtual QString toolAllowInChat() const = 0;
    virtual QString diffFileNew() const = 0;
    virtual QString diffFileDeleted() const = 0;
    virtual QString diffBinaryNotShown() const = 0;
    virtual QString diffNothingToShow() const = 0;
    virtual QString diffMoreLines(qint64 n) const = 0;
    virtual QString diffShowUnified() const = 0;
    virtual QString diffShowSideBySide() const = 0;
    virtual QString gitViewOptions() const = 0;
    virtual QString gitViewAsTree() const = 0;
    virtual QString gitViewAsList() const = 0;
    virtual QString diffReviewCommentsHeading() const = 0;
};

// The catalogue for a locale: Traditional Chinese for zh in the Hant script, English for en, the
// Chinese catalogue (also written in Traditional Chinese) for any other zh. Throws
// std::invalid_argument for another language, which the app never resolves to.
const AppLocalizations &lookupAppLocalizations(const AppLocale &locale);

}  // namespace pelto
