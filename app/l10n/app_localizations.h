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
};

// The catalogue for a locale: Traditional Chinese for zh in the Hant script, English for en, the
// Chinese catalogue (also written in Traditional Chinese) for any other zh. Throws
// std::invalid_argument for another language, which the app never resolves to.
const AppLocalizations &lookupAppLocalizations(const AppLocale &locale);

}  // namespace pelto
