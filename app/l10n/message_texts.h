#pragma once
// The texts of the transcript's message views in both languages side by side: a reply's notices,
// status row, checkpoints and sources; the summaries of a run of tool calls; background agents'
// reports and approvals; a user's message with its editor; and attachment chips. Chosen by the
// app's current language. Texts the transcript already had (the activity line, "Stopped",
// "Declined", "Copy") stay in the app's catalogue.

#include <QString>

namespace pelto {

class MessageTexts {
public:
    explicit MessageTexts(bool chinese) : chinese_(chinese) {}
    // The texts of the language the app shows now.
    static MessageTexts current();

    bool chinese() const { return chinese_; }

    // A reply's notices and controls.
    QString toolTurnLimit(qint64 limit) const;
    QString cutOffWhenClosed() const;
    QString cutOffWithError(const QString &error) const;
    QString spendLimit(const QString &amount) const;
    QString regenerate() const;
    QString branchIntoNewChat() const;
    QString checkpoint() const;
    QString restoreToHere() const;
    QString restoreToCheckpoint() const;
    QString continueReply() const;
    QString sources() const;

    // The clauses of a run's summary; `n` is the count.
    QString readFiles(qint64 n) const;
    QString searched(qint64 n) const;
    QString editedFiles(qint64 n) const;
    QString ranCommands(qint64 n) const;
    QString searchedWeb(qint64 n) const;
    QString fetchedPages(qint64 n) const;
    QString exploredCode(qint64 n) const;
    QString ranSubtasks(qint64 n) const;
    QString usedMcpTools(qint64 n) const;
    QString usedTools(qint64 n) const;
    QString clauseSeparator() const;
    QString failedCount(qint64 n) const;

    // Background agents.
    QString agentFinished(const QString &description) const;
    QString agentStopped(const QString &description) const;
    QString agentFailed(const QString &description) const;
    QString agentAsks(const QString &description) const;

    // A user's message and its editor.
    QString edit() const;
    QString restoreBeforeMessage() const;
    QString removeMessage() const;
    QString alsoRestoreFiles() const;
    QString send() const;
    QString showMore() const;
    QString showLess() const;

    // Attachments.
    QString remove() const;
    QString pdfPages(qint64 n) const;
    QString lineCount(qint64 n) const;
    QString close() const;

private:
    QString pick(const char *english, const char *chinese) const;
    // The English form for one when `n` is 1, else the other; Chinese has a single form.
    QString counted(qint64 n, const char *one, const char *other, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
