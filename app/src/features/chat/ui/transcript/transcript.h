#pragma once
// The selected chat's transcript: the list of its rows (one per message, then the background
// agent's approval card and the error row), the edge fades and the jump-to-latest button, with the
// bottom stack and its composer underneath. It keeps no chat data: it watches a slice of the chat
// state and works out from each new snapshot which rows changed, so a streamed token brings only
// the last row up to date. Every change to the chat goes through an action the home page gives.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/chat/tool_approval.h"
#include "features/chat/ui/transcript/message_row.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "features/chat/ui/transcript/transcript_rows.h"

namespace pelto {

class FilesRestored;

class BottomComposer;
struct AiSettings;

// The chat actions the home page wires into the transcript. Each receives the selected chat's id,
// which the transcript supplies; an unset action hides or disables its control.
struct TranscriptActions {
    std::function<void(const QString &id)> onRetry;
    std::function<void(const QString &id)> onContinue;
    std::function<void(const QString &id)> onResume;
    std::function<void(const QString &id)> onApprovePlan;
    std::function<void(const QString &id, const QString &answers)> onAnswerQuestions;
    std::function<void(const QString &id, qsizetype index, qint64 branch)> onSwitchBranch;
    std::function<void(const QString &id, qsizetype index, std::optional<qint64> round)> onRestoreFiles;
    // The app-wide count of file restores, which the changed-files views watch; may be null.
    FilesRestored *filesRestored = nullptr;
    std::function<void(const QString &id, qsizetype index)> onBranch;
    std::function<void(const QString &id, qsizetype index)> onRemoveExchange;  // the agent page's only
    // Sends `text` in place of the user's message at `index`, restoring the files changed from it on
    // first when asked; answers true when the edit went through. Unset, messages offer no "Edit".
    std::function<QCoro::Task<bool>(const QString &id, qsizetype index, QString text, bool restoreFiles)> onEditMessage;
    // The AI settings that price a reply's usage; unset, only costs the replies report are shown.
    std::function<const AiSettings *()> aiSettings;
    // A tool call's card answered the chat's waiting question. Unset, "allow" and "decline" still
    // answer the question itself and the wider answers are not offered a way through.
    std::function<void(const QString &id, ToolAnswer answer)> onAnswerToolCall;
    // The chat's waiting question, which tells the cards which call waits.
    std::function<std::shared_ptr<ToolApproval>(const QString &id)> pendingApproval;
    // The app-wide diff layout was switched on a card; the owner stores it and calls setDiffLayout.
    std::function<void(DiffLayout layout)> onSetDiffLayout;
    std::function<void(const QString &id)> onStop;
    std::function<void()> onShowComputer;
    // The label of a model id; without it, the id's built-in label.
    std::function<QString(const QString &modelId)> modelLabel;
};

class Transcript : public QWidget, private TranscriptRowSource {
    Q_OBJECT
public:
    // Without a composer there is no bottom stack: the page that hosts the transcript keeps one of
    // its own, shared with the new-chat view.
    Transcript(QWidget *composer, TranscriptActions actions, QWidget *parent = nullptr);
    ~Transcript() override;

    // A new snapshot of the chat state; only a change of the watched slice does anything.
    void setChatState(const ChatState &state);
    // Where the chat's commands run; without it, the chat's own folder, else the home folder.
    void setToolFolder(const QString &folder) { toolFolder_ = folder; }
    // Shows every tool call's diff in the layout.
    void setDiffLayout(DiffLayout layout);

    // The scrolling surface the home page drives.
    TranscriptList *list() const { return list_; }
    BottomComposer *bottom() const { return bottom_; }
    // The stack above which the chat's unfinished task list is pinned, for a page that keeps its own
    // stack (the transcript's own otherwise).
    void setTodosStack(BottomComposer *stack);
    const TranscriptRows &rows() const { return rows_; }
    MessageRow *messageRow(qsizetype index) const;

private:
    // TranscriptRowSource
    qsizetype rowCount() const override { return rows_.count(); }
    qreal estimatedHeight(qsizetype row) const override;
    std::unique_ptr<PaintedElement> buildRow(qsizetype row) override;
    std::unique_ptr<PaintedElement> refreshRow(qsizetype row, PaintedElement &element) override;
    std::optional<qreal> roundOffset(qsizetype row, PaintedElement *element, int round) const override;

    void applyChanges(const TranscriptSlice &before, qsizetype lastModelBefore);
    MessageRowModel rowModel(qsizetype index, const MessageRowDependencies &dependencies) const;
    MessageRowActions rowActions(qsizetype index);
    QString toolFolderOf(const Conversation &chat) const;
    // Runs an action after the current event, so the rows it rebuilds are not the ones handling it.
    void post(std::function<void()> action);
    void showTodos();

    TranscriptActions actions_;
    TranscriptRows rows_;
    qsizetype lastRestorable_ = -1;
    QString toolFolder_;
    DiffLayout diffLayout_ = DiffLayout::unified;
    TranscriptList *list_;
    BottomComposer *bottom_ = nullptr;
    QPointer<BottomComposer> todosStack_;
    // The newest message with a successful task-list call, kept as lastRestorable_ is.
    qsizetype lastTodos_ = -1;
    const ChatMessage *todosMessage_ = nullptr;
};

}  // namespace pelto
