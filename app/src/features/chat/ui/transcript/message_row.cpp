/*
 * Builds a transcript row as a column of painted parts and keeps it current as its message
 * changes. The constructor and update both end in build, which either updates the existing views
 * in place or takes the column apart and refills it, putting the kept views back. The column owns
 * the parts; modelView_, userView_ and reportsView_ merely point into it and have to be reset when
 * it is emptied. Two helper functions turn the row's inputs and actions into what the message
 * views take, leaving out actions that don't apply.
 */
#include "features/chat/ui/transcript/message_row.h"

#include "features/chat/ui/message/agent_reports_view.h"
#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/message/user_message.h"
#include "features/chat/ui/transcript/divider_element.h"

namespace pelto {

namespace {
constexpr int kRowMessageSpace = 16;
constexpr int kRowPartSpace = 8;
}  // namespace

MessageRow::MessageRow(const MessageRowModel &model, MessageRowActions actions) : actions_(std::move(actions)) {
    column_.setHost(this);
    column_.setBottomSpace(0);
    build(model);
}

MessageRow::~MessageRow() = default;

// The actions are stored first because build reads them from actions_ when it fills the views'
// inputs.
void MessageRow::update(const MessageRowModel &model, MessageRowActions actions) {
    actions_ = std::move(actions);
    build(model);
}

// Goes through build with the stored model, whose divider labels and parts are unchanged, so the
// views are updated in place. The model holds a plain pointer to the message, which must still be
// alive at this point.
void MessageRow::setDiffLayout(DiffLayout layout) {
    if (layout == actions_.diffLayout)
        return;
    actions_.diffLayout = layout;
    if (model_.message)
        build(model_);
}

void MessageRow::setReduceMotion(bool reduce) {
    // Remembered even without a reply view, so that build can hand it to one made later.
    reduceMotion_ = reduce;
    if (modelView_)
        modelView_->setReduceMotion(reduce);
}

QStringList MessageRow::dividerLabels() const { return QStringList(dividers_.begin(), dividers_.end()); }

// The reply view reports a position relative to itself. Its index in the column depends on how
// many dividers stand above it, so it is looked up by pointer and its own top is added. A user's
// row has no reply view and gives none.
std::optional<int> MessageRow::checkpointTop(qint64 round) const {
    if (!modelView_)
        return std::nullopt;
    for (std::size_t i = 0; i < column_.count(); ++i)
        if (column_.at(i) == modelView_)
            if (const std::optional<int> top = modelView_->checkpointTop(round))
                return column_.topOf(i) + *top;
    return std::nullopt;
}

namespace {

ModelMessageInputs modelInputsOf(const MessageRowModel &model, const MessageRowActions &actions) {
    const MessageRowInputs &in = model.inputs;
    // Returns the action when it applies, else an empty function of the same type, so the view
    // sees an action that doesn't apply just as one that was never set.
    const auto given = [](bool applies, const auto &action) {
        return applies ? action : std::decay_t<decltype(action)>();
    };
    ModelMessageInputs reply;
    reply.message = model.message;
    reply.generating = in.generating;
    reply.retryAttempt = in.retryAttempt;
    reply.retryReason = in.retryReason;
    // The waiting approval is handed over together with the answer callback, so a row that may not
    // approve holds neither.
    if (in.approve) {
        reply.onApprove = actions.answerToolCall;
        reply.approval = actions.approval;
    }
    reply.toolFolder = actions.projectFolder;
    reply.workingFolder = actions.titleFolder;
    reply.diffLayout = actions.diffLayout;
    reply.setDiffLayout = actions.setDiffLayout;
    reply.onRegenerate = given(in.regenerate, actions.regenerate);
    reply.onContinue = given(in.continueReply, actions.continueReply);
    reply.onResume = given(in.continueReply, actions.resume);
    reply.onBranch = given(in.branch, actions.branch);
    // The action is tested before it is wrapped: a lambda around an empty function would itself
    // count as set and throw when called. The wrapper is needed because the view names a round,
    // whereas the row's action takes an optional one.
    if (in.restoreCheckpoint && actions.restoreFiles)
        reply.onRestoreCheckpoint = [restore = actions.restoreFiles](qint64 round) { restore(round); };
    reply.onRestoreFiles = given(in.restoreFiles, actions.restoreBeforePrevious);
    reply.filesRestored = actions.filesRestored;
    reply.onApprovePlan = given(in.continueReply, actions.approvePlan);
    reply.onAnswerQuestions = given(in.continueReply, actions.answerQuestions);
    reply.answerText = in.answerText;
    reply.switchBranch = given(in.switchBranch, actions.switchBranch);
    reply.usage = model.usage;
    reply.isLatestReply = in.isLatestReply;
    reply.linkOpener = actions.linkOpener;
    return reply;
}

UserMessageInputs userInputsOf(const MessageRowModel &model, const MessageRowActions &actions) {
    const MessageRowInputs &in = model.inputs;
    const ChatMessage &message = *model.message;
    UserMessageInputs user;
    user.text = message.text;
    user.attachments = message.attachments;
    user.sentAt = message.sentAt;
    user.branchIndex = message.branchIndex;
    user.branchCount = message.branchCount();
    if (in.switchBranch)
        user.switchBranch = actions.switchBranch;
    if (in.edit)
        user.onEdit = actions.editMessage;
    // Passing no round restores to before the whole message, while a reply's checkpoint passes its
    // round to the same action.
    if (in.restoreFromHere && actions.restoreFiles)
        user.onRestoreFromHere = [restore = actions.restoreFiles] { restore(std::nullopt); };
    if (in.remove)
        user.onRemove = actions.remove;
    return user;
}

}  // namespace

// Needs a non-null message. It works out the dividers and parts the message calls for, then
// compares them with what the column holds. A streamed reply normally takes the short path, since
// its text grows while the parts stay the same.
void MessageRow::build(const MessageRowModel &model) {
    model_ = model;
    const ChatMessage &message = *model.message;
    std::vector<std::unique_ptr<DividerElement>> dividers;
    if (model.day)
        dividers.push_back(messageDayDivider(*model.day));
    if (model.modelLabel)
        dividers.push_back(modelSwitchDivider(*model.modelLabel));
    if (message.contextSummary)
        dividers.push_back(contextSummaryDivider(*message.contextSummary, actions_.openSummary));
    // The labels are what a later build compares against. The new divider objects are dropped
    // again when the labels and parts are unchanged.
    std::vector<QString> labels;
    for (const auto &divider : dividers)
        labels.push_back(divider->label());

    const bool user = message.role == ChatRole::user;
    const bool wantsReports = user && !message.agentReports.empty();
    // A message that only hands on reports gets no user view, but one without reports always does,
    // even when its text is empty. A user's row therefore has at least one part.
    const bool wantsUser =
        user && (message.agentReports.empty() || !message.text.isEmpty() || !message.attachments.empty());
    // Each view must be present exactly when it is wanted. A user message that gains its first
    // agent report, for instance, fails this test and the column is refilled.
    const bool sameParts = labels == dividers_ && bool(modelView_) == !user && bool(reportsView_) == wantsReports &&
                           bool(userView_) == wantsUser && column_.count() > 0;
    if (sameParts) {
        if (reportsView_)
            reportsView_->update(message.agentReports);
        if (userView_)
            userView_->update(userInputsOf(model, actions_));
        if (modelView_)
            modelView_->update(modelInputsOf(model, actions_));
        return;
    }

    // The dividers are made again; the message's views keep their state.
    std::unique_ptr<PaintedElement> keptModel, keptUser, keptReports;
    // Parts are taken from the end, and each view still in use is recognised by its pointer.
    // Whatever matches none is an old divider and is destroyed at the end of its pass.
    while (column_.count() > 0) {
        std::unique_ptr<PaintedElement> part = column_.take(column_.count() - 1);
        if (part.get() == modelView_)
            keptModel = std::move(part);
        else if (part.get() == userView_)
            keptUser = std::move(part);
        else if (part.get() == reportsView_)
            keptReports = std::move(part);
    }
    // Cleared before refilling, because a kept view that is no longer wanted is destroyed when
    // this function returns and its pointer would dangle.
    modelView_ = nullptr;
    userView_ = nullptr;
    reportsView_ = nullptr;
    dividers_ = labels;

    // The first part gets 16 above it and later ones 8. A day divider, a model divider and a reply
    // are thus preceded by 16, 8 and 8.
    int space = kRowMessageSpace;
    for (auto &divider : dividers) {
        column_.add(std::move(divider), space);
        space = kRowPartSpace;
    }
    if (wantsReports) {
        // The cast holds because keptReports is filled only from the part that reportsView_
        // pointed to; the other two casts below rely on the same rule.
        auto *reports = static_cast<AgentReportsView *>(keptReports.get());
        if (reports)
            reports->update(message.agentReports);
        else
            keptReports = std::make_unique<AgentReportsView>(message.agentReports);
        reportsView_ = static_cast<AgentReportsView *>(column_.add(std::move(keptReports), space));
        space = kRowPartSpace;
    }
    if (wantsUser) {
        auto *view = static_cast<UserMessage *>(keptUser.get());
        if (view)
            view->update(userInputsOf(model, actions_));
        else
            keptUser = std::make_unique<UserMessage>(userInputsOf(model, actions_));
        // The message keeps its own room above it.
        userView_ = static_cast<UserMessage *>(column_.add(std::move(keptUser), space == kRowMessageSpace ? 0 : space));
    }
    if (!user) {
        auto *view = static_cast<ModelMessage *>(keptModel.get());
        if (view)
            view->update(modelInputsOf(model, actions_));
        else
            keptModel = std::make_unique<ModelMessage>(modelInputsOf(model, actions_));
        modelView_ = static_cast<ModelMessage *>(column_.add(std::move(keptModel), space));
        // A newly made view doesn't know the setting yet, so the remembered one is applied after
        // each refill.
        modelView_->setReduceMotion(reduceMotion_);
    }
    // Only the refill asks for a layout itself, since the column's parts have changed.
    requestLayout();
}

}  // namespace pelto
