#pragma once
// The texts of what the message box does with what is typed, pasted and dropped into it: the
// suggestion list, mentions and their refusals, attachments, the history search, the prefix
// announcements, and the page's answers to "!" and "#" lines. Both languages side by side, so an
// entry added in one cannot be missed in the other.

#include <QString>

namespace pelto {

struct ComposerInputTexts {
    // The suggestion list.
    QString navigate;
    QString select;
    QString dismiss;
    QString files;
    QString commands;
    QString diffSubtitle;
    QString branchSubtitle;
    QString terminalSubtitle;
    QString processSubtitle;

    // Attachments and pasting.
    QString longTextAttached;
    QString pasteAsText;
    QString uncommittedChangesName;
    QString branchChangesName;
    QString terminalOutputName;
    QString noChanges;
    QString noBaseBranch;
    QString onBaseBranch;
    QString emptyTerminal;
    QString gitCouldNotRead;
    QString done;
    QString dropHint;

    // The prefixes and the keys.
    QString shellCommandAnnouncement;
    QString stashedPrompt;

    // The history search.
    QString previousMessages;
    QString searchWhatYouSent;
    QString noMatchingMessage;

    // The page's "!" and "#" lines.
    QString chooseFolderFirst;

    QString notSupported(const QString &name) const;
    QString couldNotRead(const QString &name) const;
    QString largerThan(const QString &name, qint64 megabytes) const;
    // "Pasted image.png", then "Pasted image {n}.png"; the same for pasted text.
    QString pastedImage(int n) const;
    QString pastedText(int n) const;
    QString stashedPrompts(int count) const;
    QString addedTo(const QString &file) const;
    QString couldNotSaveNote(const QString &message) const;
    QString couldNotRunCommand(const QString &error) const;

    // The texts of the app's current language.
    static ComposerInputTexts current();
    static ComposerInputTexts of(bool chinese);

private:
    bool chinese_ = false;
};

}  // namespace pelto
