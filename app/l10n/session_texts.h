#pragma once
// The session panel's texts in both languages side by side: its header and folding hints, and the
// sections about the chat's environment, tasks, changes, context, usage, background agents and
// background commands. Counts arrive already written in the app's number format.

#include <QString>

namespace pelto {

class SessionTexts {
public:
    explicit SessionTexts(bool chinese) : chinese_(chinese) {}
    // The texts of the language the app shows now.
    static SessionTexts current();

    bool chinese() const { return chinese_; }

    // The panel and its sections' headers.
    QString session() const;
    QString close() const;
    QString hide() const;
    QString show() const;
    QString altClickHint() const;

    // Environment.
    QString environment() const;
    QString agentTooltip() const;
    QString thisComputer() const;
    QString noFolderChosen() const;
    QString copyPath() const;
    QString copiedPath() const;
    QString detachedHead() const;
    QString toPushToPull(const QString &ahead, const QString &behind) const;
    QString worktree() const;
    QString copyBranchName() const;
    QString copiedBranch(const QString &branch) const;

    // Tasks and changes.
    QString tasks() const;
    QString doneOf(const QString &done, const QString &count) const;
    QString doneCount(const QString &written) const;
    QString changes() const;
    QString fileCount(qint64 count, const QString &written) const;
    QString moreCount(const QString &written) const;
    QString commitChanges() const;
    QString noChanges() const;
    QString showItsChanges() const;

    // Context and usage.
    QString context() const;
    QString contextAbout(const QString &tokens) const;
    QString tokensOf(const QString &tokens, const QString &limit) const;
    QString summarizesItself(const QString &agent) const;
    QString autoSummarizeOff() const;
    QString summarizedAt(const QString &limit) const;
    QString summarizeNow() const;
    QString summarizing() const;
    QString usage() const;
    QString tokenCount(const QString &tokens) const;
    QString input() const;
    QString output() const;
    QString readFromCache() const;
    QString writtenToCache() const;
    QString estimatedCost() const;
    QString listPricesNote() const;
    QString unpricedNote() const;

    // Background agents and commands.
    QString backgroundAgents() const;
    QString runningCount(const QString &written) const;
    QString finishedCount(const QString &written) const;
    QString waitingForApproval() const;
    QString running() const;
    QString finished() const;
    QString failed() const;
    QString stopped() const;
    QString toolCount(qint64 count, const QString &written) const;
    QString stopAgent() const;
    QString clear() const;
    QString backgroundTasks() const;
    QString clearFinished() const;
    QString showInTerminal() const;
    QString stop() const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
