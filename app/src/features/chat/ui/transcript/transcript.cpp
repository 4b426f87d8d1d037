/*
 * Feeds a TranscriptList with the chat's rows and gives each row its model and actions.
 * setChatState swaps in a new slice, and applyChanges compares it with the old one: another chat
 * resets the list, an edit in the same chat reports only the touched rows. The list calls back
 * through buildRow and refreshRow, which read rows_, so rows_ must be current before the list
 * hears of a change. Actions go the other way: a row calls a closure from rowActions, which posts
 * the page's action to the event loop, except for edits, which are called directly.
 */
#include "features/chat/ui/transcript/transcript.h"

#include <QVBoxLayout>
#include <set>

#include "agent/tools/todo_list.h"
#include "features/chat/chat_entry_events.h"
#include "features/chat/ui/message/agent_reports_view.h"
#include "features/chat/ui/transcript/bottom_composer.h"
#include "features/chat/ui/transcript/context_summary_dialog.h"
#include "features/chat/ui/transcript/message_error_element.h"
#include "shared/core/file_paths.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"

namespace pelto {

namespace {

bool setsTodos(const ChatMessage &message) { return tools::latestTodos(message).has_value(); }

}  // namespace

Transcript::Transcript(QWidget *composer, TranscriptActions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The list asks this object for its rows, so the source is set before anything can lay it out.
    // It starts detached, through reset(false) below, and asks for no rows until a chat arrives.
    list_ = new TranscriptList;
    list_->setSource(this);
    column->addWidget(list_, 1);
    if (composer) {
        bottom_ = new BottomComposer(composer);
        column->addWidget(bottom_);
    }
    list_->reset(false);
}

// The list is a child widget, deleted by the QWidget base after rows_ and actions_ are gone.
// Cutting the source here keeps it from asking a half-destroyed transcript for rows.
Transcript::~Transcript() { list_->setSource(nullptr); }

// The call is queued with this object as its context, so Qt drops it if the transcript is
// destroyed first. An empty action is ignored.
void Transcript::post(std::function<void()> action) {
    if (action)
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void Transcript::setChatState(const ChatState &state) {
    const TranscriptSlice next = TranscriptSlice::of(state);
    if (next == rows_.slice())
        return;
    // The old slice and last model index are copied out before rows_ is replaced, since
    // applyChanges needs both sides. The new rows_ still carries the old lastRestorable_;
    // applyChanges builds it again when that index moves.
    const TranscriptSlice before = rows_.slice();
    const qsizetype lastModelBefore = rows_.lastModel();
    rows_ = TranscriptRows(next, lastRestorable_);
    applyChanges(before, lastModelBefore);
}

// Handles three cases: no chat, which hides the widget and empties the list; another chat or one
// whose messages just arrived, where everything is found anew; and the same chat, where only
// changed rows are reported. rows_ already holds the new slice on entry.
void Transcript::applyChanges(const TranscriptSlice &before, qsizetype lastModelBefore) {
    const TranscriptSlice &after = rows_.slice();
    setVisible(after.conversation != nullptr);
    if (!after.conversation) {
        lastTodos_ = -1;
        showTodos();
        list_->reset(false);
        return;
    }
    const Conversation &chat = *after.conversation;
    // The messages of a chat that was loading are all new rows, as another chat's are: there were
    // no rows to compare them with.
    const bool arrived = before.conversation && before.conversation->id == chat.id &&
                         !before.conversation->messagesLoaded && chat.messagesLoaded;
    if (!before.conversation || before.conversation->id != chat.id || arrived) {
        // A full search, as an index kept for another chat says nothing about this one. While the
        // messages are still loading both indexes stay at -1.
        lastRestorable_ = chat.messagesLoaded ? lastRestorableIndex(chat.messages) : -1;
        lastTodos_ = chat.messagesLoaded ? lastIndexWith(chat.messages, -1, 0, setsTodos) : -1;
        // showTodos skips a message it has already shown by comparing addresses, so the address
        // kept from the former chat is dropped first.
        todosMessage_ = nullptr;
        showTodos();
        // setChatState built rows_ with the former chat's lastRestorable_, so it is built again
        // before the list reads it.
        rows_ = TranscriptRows(after, lastRestorable_);
        // The end of the loading opens the rows at the chat's end.
        list_->setLoading(!chat.messagesLoaded);
        // When the messages arrive, setLoading(false) has already fetched the rows and opened at
        // the end. For another chat the reset follows setLoading, so that its row count respects
        // the new loading flag.
        if (!arrived)
            list_->reset(true);
        return;
    }
    // Which messages changed, compared as objects: the same cost in a short chat as in a long one.
    std::set<qsizetype> touched;
    // The largest index stands for "nothing changed"; mark only ever lowers it.
    qsizetype firstChange = std::numeric_limits<qsizetype>::max();
    const auto mark = [&](qsizetype index) {
        firstChange = std::min(firstChange, index);
        // The dividers of a row read the messages beside it.
        touched.insert({index - 1, index, index + 1});
    };
    reportEntryChanges(
        chat.id, before.conversation.get(), &chat,
        {[&](const QString &, qsizetype index) { mark(index); }, [&](const QString &, qsizetype index) { mark(index); },
         [&](const QString &, qsizetype first, qsizetype) { mark(first); }});
    const qsizetype restorableBefore = lastRestorable_;
    if (firstChange != std::numeric_limits<qsizetype>::max() && chat.messagesLoaded) {
        // Both searches get their previous answer and the first changed index, where the full
        // searches for a new chat start from scratch.
        lastRestorable_ = lastRestorableIndex(chat.messages, lastRestorable_, firstChange);
        lastTodos_ = lastIndexWith(chat.messages, lastTodos_, firstChange, setsTodos);
        showTodos();
    }
    // The index is handed to TranscriptRows when it is built, so a moved index needs a new one
    // before any row is refreshed.
    if (restorableBefore != lastRestorable_)
        rows_ = TranscriptRows(after, lastRestorable_);
    // The order matters: syncRowCount counts no rows while the list is loading, and rowChanged
    // ignores rows the list does not hold yet.
    list_->setLoading(!chat.messagesLoaded);
    list_->syncRowCount();
    // Rows after the messages are not covered by the message comparison, so they are offered for
    // refresh each time. With 10 messages and two such rows, these are rows 10 and 11.
    for (qsizetype row = rows_.messageCount(); row < rows_.count(); ++row)
        touched.insert(row);
    for (qsizetype row : touched)
        list_->rowChanged(row);
    // Changes that the comparison of messages does not report but that may alter any row. Only
    // built rows are refreshed, and refreshRow leaves a message whose dependencies came out equal
    // untouched.
    const bool chatWide = before.canResend != after.canResend || before.isGenerating != after.isGenerating ||
                          before.isAwaitingApproval != after.isAwaitingApproval ||
                          before.retryAttempt != after.retryAttempt || before.retryReason != after.retryReason ||
                          lastModelBefore != rows_.lastModel() || restorableBefore != lastRestorable_ ||
                          before.conversation->workingDirectory != chat.workingDirectory;
    if (chatWide)
        list_->refreshBuiltRows();
}

void Transcript::setTodosStack(BottomComposer *stack) {
    if (todosStack_ && todosStack_ != stack)
        todosStack_->setTodos(std::nullopt);
    todosStack_ = stack;
    todosMessage_ = nullptr;
    showTodos();
}

void Transcript::showTodos() {
    BottomComposer *stack = todosStack_ ? todosStack_.data() : bottom_;
    if (!stack)
        return;
    const Conversation *chat = rows_.slice().conversation.get();
    // The index is checked against the current messages, and no message means the list is cleared.
    // The early return below needs a message, so a clear always reaches the stack.
    const ChatMessage *message =
        chat && chat->messagesLoaded && lastTodos_ >= 0 && lastTodos_ < qsizetype(chat->messages.size())
            ? &chat->messages[std::size_t(lastTodos_)]
            : nullptr;
    // A streamed token leaves the message that set the list alone; it is read again only when it changed.
    if (message && message == todosMessage_)
        return;
    todosMessage_ = message;
    stack->setTodos(message ? tools::unfinishedTodos(*message) : std::nullopt);
}

// Only rows that are built need telling: messageRow gives null for the others, and rowActions
// passes diffLayout_ to rows built later.
void Transcript::setDiffLayout(DiffLayout layout) {
    if (layout == diffLayout_)
        return;
    diffLayout_ = layout;
    for (qsizetype row = 0; row < list_->rowCount(); ++row)
        if (MessageRow *message = messageRow(row))
            message->setDiffLayout(layout);
}

// Null for a row that is not built or out of range, and for a row that is no message, so callers
// check the result.
MessageRow *Transcript::messageRow(qsizetype index) const { return dynamic_cast<MessageRow *>(list_->element(index)); }

// A guess the list uses until it has measured the row, made without building the row. Rows that
// are not messages count as 72 high.
qreal Transcript::estimatedHeight(qsizetype row) const {
    if (rows_.kind(row) != TranscriptRowKind::message)
        return 72;
    return estimatedMessageHeight(rows_.slice().conversation->messages[std::size_t(row)]);
}

// Takes the message, day and model switch from the dependencies, so the model agrees with what
// refreshRow compares later.
MessageRowModel Transcript::rowModel(qsizetype index, const MessageRowDependencies &dependencies) const {
    MessageRowModel model;
    model.message = dependencies.message;
    model.inputs = messageRowInputs(rows_, index, bool(actions_.onRemoveExchange));
    model.day = dependencies.day;
    if (dependencies.modelSwitch)
        model.modelLabel = actions_.modelLabel ? actions_.modelLabel(*dependencies.modelSwitch)
                                               : replyModelLabel(nullptr, *dependencies.modelSwitch);
    // Shown once the reply has ended, so a streamed token never prices the reply again.
    if (dependencies.message->role == ChatRole::model && !model.inputs.generating) {
        const AppLocalizations &texts = AppLocalizations::current();
        model.usage = replyUsageSummary(texts, intlLocale(texts), {*dependencies.message},
                                        actions_.aiSettings ? actions_.aiSettings() : nullptr);
    }
    return model;
}

QString Transcript::toolFolderOf(const Conversation &chat) const {
    // A chat without a folder of its own runs its commands in the home folder.
    if (!toolFolder_.isEmpty())
        return toolFolder_;
    return chat.workingDirectory.value_or(homeDirectory());
}

// The closures hold the chat id and index by value, because rows_ may have moved on to another
// slice by the time a posted action runs. An action the page left unset stays an empty function
// here, apart from the tool call answer, which has a fallback.
MessageRowActions Transcript::rowActions(qsizetype index) {
    MessageRowActions actions;
    const QString id = rows_.slice().conversation->id;
    if (actions_.onSwitchBranch)
        actions.switchBranch = [this, id, index](qint64 branch) {
            post([this, id, index, branch] { actions_.onSwitchBranch(id, index, branch); });
        };
    actions.openSummary = [this](const ContextSummary &summary) {
        post([this, summary] { showContextSummary(this, summary); });
    };
    const Conversation &chat = *rows_.slice().conversation;
    if (rows_.slice().isAwaitingApproval && actions_.pendingApproval)
        actions.approval = actions_.pendingApproval(id);
    actions.projectFolder = toolFolderOf(chat);
    actions.titleFolder = chat.workingDirectory;
    actions.diffLayout = diffLayout_;
    // Held weakly, so a row's closure does not keep a finished question alive. If the question is
    // gone when the posted answer runs, the fallback does nothing.
    const std::weak_ptr<ToolApproval> approval = actions.approval;
    actions.answerToolCall = [this, id, approval](ToolAnswer answer) {
        post([this, id, approval, answer] {
            if (actions_.onAnswerToolCall) {
                actions_.onAnswerToolCall(id, answer);
            } else if (const std::shared_ptr<ToolApproval> asked = approval.lock()) {
                // The question takes a yes or no: allow answers true and decline false. Any other
                // answer cannot be put that way and is dropped here.
                if (answer == ToolAnswer::allow || answer == ToolAnswer::decline)
                    asked->answer(answer == ToolAnswer::allow);
            }
        });
    };
    if (actions_.onSetDiffLayout)
        actions.setDiffLayout = [this](DiffLayout layout) {
            post([this, layout] { actions_.onSetDiffLayout(layout); });
        };
    // Each runs after the event that pressed it, since it may rebuild the row that handles it.
    const auto forChat = [this, id](std::function<void(const QString &)> TranscriptActions::*member) {
        return actions_.*member
                   ? std::function<void()>([this, id, member] { post([this, id, member] { (actions_.*member)(id); }); })
                   : std::function<void()>();
    };
    actions.regenerate = forChat(&TranscriptActions::onRetry);
    actions.continueReply = forChat(&TranscriptActions::onContinue);
    actions.resume = forChat(&TranscriptActions::onResume);
    actions.approvePlan = forChat(&TranscriptActions::onApprovePlan);
    if (actions_.onAnswerQuestions)
        actions.answerQuestions = [this, id](const QString &answers) {
            post([this, id, answers] { actions_.onAnswerQuestions(id, answers); });
        };
    if (actions_.onBranch)
        actions.branch = [this, id, index] { post([this, id, index] { actions_.onBranch(id, index); }); };
    if (actions_.onRemoveExchange)
        actions.remove = [this, id, index] { post([this, id, index] { actions_.onRemoveExchange(id, index); }); };
    actions.filesRestored = actions_.filesRestored;
    if (actions_.onRestoreFiles) {
        actions.restoreFiles = [this, id, index](std::optional<qint64> round) {
            post([this, id, index, round] { actions_.onRestoreFiles(id, index, round); });
        };
        // Passes the message before this one and no round: from row 4 it asks for index 3. Row 0
        // has nothing before it, so the closure stays unset.
        if (index > 0)
            actions.restoreBeforePrevious = [this, id, index] {
                post([this, id, index] { actions_.onRestoreFiles(id, index - 1, std::nullopt); });
            };
    }
    if (actions_.onEditMessage)
        actions.editMessage = [this, id, index](QString text, bool restoreFiles) {
            return actions_.onEditMessage(id, index, std::move(text), restoreFiles);
        };
    return actions;
}

std::unique_ptr<PaintedElement> Transcript::buildRow(qsizetype row) {
    switch (rows_.kind(row)) {
    case TranscriptRowKind::message: {
        MessageRowDependencies dependencies = messageRowDependencies(rows_, row, bool(actions_.onRemoveExchange));
        auto element = std::make_unique<MessageRow>(rowModel(row, dependencies), rowActions(row));
        // The dependencies are stored on the element so that refreshRow can tell later whether
        // anything it shows has changed.
        element->setDependencies(std::move(dependencies));
        return element;
    }
    case TranscriptRowKind::backgroundApproval: {
        const QString id = rows_.slice().conversation->id;
        const QString folder = toolFolderOf(*rows_.slice().conversation);
        // Only the answer closure is used; it depends on the chat id and not on the row index,
        // which here lies past the messages.
        MessageRowActions answering = rowActions(row);
        return std::make_unique<BackgroundApprovalCard>(
            *rows_.slice().backgroundAwaiting, answering.answerToolCall, folder,
            actions_.pendingApproval ? actions_.pendingApproval(id) : nullptr);
    }
    case TranscriptRowKind::error: {
        const QString id = rows_.slice().conversation->id;
        return std::make_unique<MessageErrorElement>(*rows_.errorText(), [this, id] {
            post([this, id] {
                if (actions_.onRetry)
                    actions_.onRetry(id);
            });
        });
    }
    }
    return nullptr;
}

// A null result means the element stays, either unchanged or updated in place; otherwise the list
// replaces it with the returned one. Updating in place matters because a replaced row loses its
// press, hover and selection in the list.
std::unique_ptr<PaintedElement> Transcript::refreshRow(qsizetype row, PaintedElement &element) {
    switch (rows_.kind(row)) {
    case TranscriptRowKind::message:
        if (auto *message = dynamic_cast<MessageRow *>(&element)) {
            MessageRowDependencies dependencies = messageRowDependencies(rows_, row, bool(actions_.onRemoveExchange));
            if (dependencies == message->dependencies())
                return nullptr;
            message->update(rowModel(row, dependencies), rowActions(row));
            message->setDependencies(std::move(dependencies));
            return nullptr;
        }
        // Reached when the element is of another kind than the row now is. With 5 messages and an
        // error in row 5, a sixth message turns row 5 into a message, and it is built from new.
        break;
    case TranscriptRowKind::error:
        if (auto *error = dynamic_cast<MessageErrorElement *>(&element);
            error && error->text().text() == *rows_.errorText())
            return nullptr;
        break;
    case TranscriptRowKind::backgroundApproval:
        break;
    }
    return buildRow(row);
}

// An unbuilt row comes in as a null element, the cast then yields null, and no offset is returned;
// the list falls back to the top of the row.
std::optional<qreal> Transcript::roundOffset(qsizetype row, PaintedElement *element, int round) const {
    if (rows_.kind(row) != TranscriptRowKind::message)
        return std::nullopt;
    if (auto *message = dynamic_cast<MessageRow *>(element))
        if (const std::optional<int> top = message->checkpointTop(round))
            return *top;
    return std::nullopt;
}

}  // namespace pelto
