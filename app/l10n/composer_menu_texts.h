#pragma once
// The texts of the message box's menus and chips in both languages: the mode menu's heading and
// key hint, the add menu, the folder chips with their recent folders, and the worktree's start
// branch. The modes' own names and descriptions are in the app's main tables.

#include <QString>

namespace pelto {

class ComposerMenuTexts {
public:
    explicit ComposerMenuTexts(bool chinese) : chinese_(chinese) {}
    static ComposerMenuTexts current();

    QString modeHeading() const;
    QString switchMode() const;
    QString attachFiles() const;
    QString addFilesAndTools() const;
    QString chooseFolderEllipsis() const;
    QString chooseFolder() const;
    QString noFolder() const;
    QString noFolderTooltip() const;
    QString commandsRunIn(const QString &folder) const;
    QString recentFolders() const;
    QString removeFromRecent() const;
    QString folderGone(const QString &folder) const;
    QString homeFolderRefused() const;
    QString noFolderAt(const QString &folder) const;
    QString folderNotChecked(const QString &folder) const;
    QString worktreeStartsFrom() const;
    QString currentBranch() const;
    QString noWorktree() const;
    QString worktreeBaseTooltip() const;
    // "Worktree" reads the same in both languages.
    QString worktree() const { return QStringLiteral("Worktree"); }

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
