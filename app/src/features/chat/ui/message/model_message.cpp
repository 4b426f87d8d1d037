/*
 * Turns one model reply into a column of painted parts and keeps that column in step with the
 * message. On each update the message is cut into pieces, wantedParts lists what should stand in
 * the column with a key and a gap for each, and the elements are then refreshed in place or moved
 * into a new order by key. The view functions share one contract: a null result means the existing
 * element stays, and a returned element takes its place. The list of keys runs parallel to the
 * column, so both must change together. The last part is an activity line while the reply is
 * generated and a status row once it is done.
 */
#include "features/chat/ui/message/model_message.h"

#include <QApplication>
#include <QTextDocument>

#include "agent/runtime/tool_permissions.h"
#include "features/chat/ui/message/inline_row.h"
#include "features/chat/ui/message/message_icons.h"
#include "features/chat/ui/message/model_message_parts.h"
#include "features/chat/ui/message/reply_markdown.h"
#include "features/chat/ui/plan/plan_panels.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/tool/tool_call_images.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/changed_files_view.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/typing_indicator.h"
#include "l10n/app_localizations.h"
#include "l10n/message_texts.h"
#include "shared/theme/usage_label_style.h"

namespace pelto {

namespace {

// The gaps are the space above a part; wantedParts picks one by what the part is or what stands
// before it, and gives the first part none.
constexpr int kPieceGap = 4;
constexpr int kThoughtGap = 10;
constexpr int kSourcesGap = 12;
constexpr int kNoticeGap = 8;
constexpr int kReadImagesHeight = 280;
constexpr int kActionIcon = 18;

// Keys of the parts that belong to the whole message and not to one piece. They sit in the same
// list as the piece identities, so none may equal an identity that a piece can have.
const QString kSourcesKey = QStringLiteral("sources");
const QString kChangedFilesKey = QStringLiteral("changed files");
const QString kTurnLimitKey = QStringLiteral("notice:turns");
const QString kInterruptionKey = QStringLiteral("notice:cut");
const QString kSpendLimitKey = QStringLiteral("notice:spend");
const QString kActivityKey = QStringLiteral("activity");
const QString kStatusKey = QStringLiteral("status");

// Web and mail addresses open at once; another scheme asks first, in the window the user works in.
LinkOpener sourcesLinkOpener() {
    LinkOpener opener = systemLinkOpener(nullptr);
    // The active window is looked up when a link asks, not when the opener is made, so the
    // question belongs to the window in use at that moment.
    opener.confirm = [](const QString &target, std::function<void()> agreed) {
        systemLinkOpener(QApplication::activeWindow()).confirm(target, std::move(agreed));
    };
    return opener;
}

// Gives one entry for each media item of the listed calls, so a call with two images yields two
// entries with the same name.
std::vector<ShownImage> readImagesOf(const ChatMessage &message, const std::vector<qsizetype> &calls) {
    std::vector<ShownImage> shown;
    for (qsizetype index : calls) {
        const ToolCall &call = message.toolCalls[std::size_t(index)];
        QString path = toolCallFilePath(call).value_or(QString());
        path.replace(u'\\', u'/');
        // The name is what follows the last slash: "a\b.png" becomes "a/b.png" and gives "b.png".
        // Without a slash lastIndexOf returns -1, so the slice starts at 0 and keeps the whole
        // path; an empty path gives an empty name.
        const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
        for (const QString &url : call.mediaData())
            shown.push_back({url, name});
    }
    return shown;
}

bool sameImages(const std::vector<ShownImage> &a, const std::vector<ShownImage> &b) {
    // The form of std::equal with both ends also returns false when the lengths differ, so neither
    // list is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ShownImage &x, const ShownImage &y) { return x.url == y.url && x.name == y.name; });
}

}  // namespace

// What the status row of a finished reply shows; it is built again only when this changes.
struct ModelMessage::StatusLook {
    qint64 branchIndex = 0;
    qint64 branchCount = 1;
    bool canSwitch = false;
    bool stopped = false;
    // Unset when the reply's text is blank; the copy button is then left out.
    std::optional<QString> copyText;
    bool regenerate = false;
    bool branch = false;
    std::optional<UsageSummary> usage;
    // Set only while the reply is generated, when the other fields keep their defaults. A finished
    // reply leaves it unset, so the two kinds of look never compare equal.
    std::optional<ActivityLine> activity;

    // A field added to this struct has to be compared here too, or a change in it would leave the
    // old row standing.
    bool operator==(const StatusLook &other) const {
        // Two unset lines are equal; the check for a value comes first, so neither is dereferenced
        // while empty.
        const auto sameActivity = [](const std::optional<ActivityLine> &a, const std::optional<ActivityLine> &b) {
            return a.has_value() == b.has_value() &&
                   (!a || (a->label == b->label && a->detail == b->detail && a->activity == b->activity));
        };
        return branchIndex == other.branchIndex && branchCount == other.branchCount && canSwitch == other.canSwitch &&
               stopped == other.stopped && copyText == other.copyText && regenerate == other.regenerate &&
               branch == other.branch && usage == other.usage && sameActivity(activity, other.activity);
    }
};

// Picks the first case that fits, in this order: a retry, a wait for the user's answer, the
// computer tool, another running tool, and thinking if none of these holds. A retry therefore sets
// the label even while a call is unfinished.
ActivityLine activityLineFor(const ChatMessage &reply, std::optional<qint64> retryAttempt,
                             const std::optional<QString> &retryReason, bool awaitingApproval) {
    const AppLocalizations &texts = AppLocalizations::current();
    const auto unfinished = [](const ToolCall &call) { return !call.output; };
    // The flag alone is not enough: at least one call must still lack its output.
    const bool waits = awaitingApproval && std::any_of(reply.toolCalls.begin(), reply.toolCalls.end(), unfinished);
    // Searched from the end, so the latest "computer" call decides. If it has its output, an
    // earlier one without output does not count as using the computer, though it still counts as
    // working.
    const auto computer = std::find_if(reply.toolCalls.rbegin(), reply.toolCalls.rend(), [](const ToolCall &call) {
        return call.hasName() && call.name() == u"computer";
    });
    const bool usingComputer = computer != reply.toolCalls.rend() && !computer->output;
    const bool working = std::any_of(reply.toolCalls.begin(), reply.toolCalls.end(), unfinished);
    ActivityLine line;
    // Set before the cases below, so a retry during a wait also shows no stop hint.
    line.detail = waits ? QString() : texts.activityEscToStop();
    if (retryAttempt) {
        line.activity = AgentActivity::retrying;
        // With a reason the label names the attempt and the reason; without one it names the
        // attempt out of kRetryAttempts.
        line.label = retryReason ? texts.activityRetryingReason(*retryAttempt, *retryReason)
                                 : texts.activityRetryingOf(*retryAttempt, ModelMessage::kRetryAttempts);
    } else if (waits) {
        line.activity = AgentActivity::waiting;
        line.label = texts.activityWaitingForAnswer();
    } else if (usingComputer) {
        line.activity = AgentActivity::working;
        const std::optional<QString> app = runtime::computerAppOf(computer->input());
        line.label = app ? texts.activityUsingApp(*app) : texts.activityUsingComputer();
    } else if (working) {
        line.activity = AgentActivity::working;
        line.label = texts.activityWorking();
    } else {
        line.activity = AgentActivity::thinking;
        line.label = texts.reasoningThinking();
    }
    return line;
}

ModelMessage::ModelMessage(const ModelMessageInputs &inputs) {
    // The host is set before the first update, which already adds elements to the column.
    column_.setHost(this);
    update(inputs);
}

// Defined here, where StatusLook is a complete type, because deleting what statusLook_ holds needs
// its full definition.
ModelMessage::~ModelMessage() = default;

// Index of the one call that waits for the user's approval: the first without output, or -1 if
// there is none or nobody can approve. With outputs present, missing, missing it returns 1; once
// that call has its output, the next update gives 2.
qsizetype ModelMessage::awaitedCall() const {
    if (!inputs_.onApprove)
        return -1;
    const std::vector<ToolCall> &calls = inputs_.message->toolCalls;
    const auto first = std::find_if(calls.begin(), calls.end(), [](const ToolCall &call) { return !call.output; });
    return first == calls.end() ? -1 : qsizetype(first - calls.begin());
}

// Lists the parts from top to bottom. The entries point into pieces_, so the list is good only
// until pieces_ is assigned again.
std::vector<ModelMessage::Wanted> ModelMessage::wantedParts() const {
    const ChatMessage &message = *inputs_.message;
    std::vector<Wanted> wanted;
    // Reads the list as it is before the new part is pushed, which is how the first part gets no
    // space above it.
    const auto gap = [&](int space) { return wanted.empty() ? 0 : space; };
    bool afterThought = false;  // or a checkpoint line: both stand apart from what follows
    for (const ReplyPiece &piece : pieces_) {
        // A blank slice of text draws nothing, so it takes no place either.
        if (piece.kind == ReplyPieceKind::text &&
            QStringView(message.text).sliced(piece.from, piece.to - piece.from).trimmed().isEmpty())
            continue;
        // After a thought the next part gets 10, otherwise 4. For a thought, a text and a tool
        // call the gaps are 0, 10 and 4.
        wanted.push_back({piece.identity, &piece, gap(afterThought ? kThoughtGap : kPieceGap)});
        // Blank text has already been skipped here and leaves the flag alone, so a tool call after
        // a thought and a blank text still gets the wider gap.
        afterThought = piece.kind == ReplyPieceKind::thought || piece.kind == ReplyPieceKind::checkpoint;
    }
    if (!WebSource::shown(message.sources).empty())
        wanted.push_back({kSourcesKey, nullptr, gap(kSourcesGap)});
    // Changed files and notices wait until the reply is finished.
    if (!inputs_.generating && !ChangedFile::inCalls(message.toolCalls).empty())
        wanted.push_back({kChangedFilesKey, nullptr, gap(kPieceGap)});
    if (!inputs_.generating) {
        if (message.toolTurnLimit)
            wanted.push_back({kTurnLimitKey, nullptr, gap(kNoticeGap)});
        if (message.interruption)
            wanted.push_back({kInterruptionKey, nullptr, gap(kNoticeGap)});
        if (message.spendLimit)
            wanted.push_back({kSpendLimitKey, nullptr, gap(kNoticeGap)});
    }
    // Exactly one of the two keys is added, and last. statusRow and indicator look just at the
    // last key, so nothing may be added after it.
    wanted.push_back({inputs_.generating ? kActivityKey : kStatusKey, nullptr, gap(kPieceGap)});
    return wanted;
}

void ModelMessage::update(const ModelMessageInputs &inputs) {
    // Stored first, because the functions called below read the inputs from the member and not
    // from the argument.
    inputs_ = inputs;
    ReplyPieceInputs pieceInputs;
    pieceInputs.message = inputs_.message;
    pieceInputs.generating = inputs_.generating;
    pieceInputs.workingFolder = inputs_.workingFolder;
    // Checkpoint rounds are passed on only for a finished reply that has a restore action.
    if (!inputs_.generating && inputs_.onRestoreCheckpoint)
        pieceInputs.checkpointRounds = inputs_.message->checkpointRounds();
    pieces_ = replyPieces(pieceInputs);
    const std::vector<Wanted> wanted = wantedParts();

    // The same keys in the same order mean that the column keeps its shape, and each element can
    // be refreshed where it stands. This is the usual path while text streams into an existing
    // piece.
    const bool sameParts =
        wanted.size() == keys_.size() && std::equal(wanted.begin(), wanted.end(), keys_.begin(),
                                                    [](const Wanted &w, const QString &key) { return w.key == key; });
    if (sameParts) {
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (std::unique_ptr<PaintedElement> fresh = refreshed(wanted[i], column_.at(i)))
                column_.replace(i, std::move(fresh));
    } else {
        std::unordered_map<QString, std::unique_ptr<PaintedElement>> kept;
        // Taken from the end, so that the indexes of the elements still in the column go on
        // matching keys_. The test runs before the decrement: a count of 3 visits 2, 1 and 0, and
        // an empty column visits nothing.
        for (std::size_t i = column_.count(); i-- > 0;)
            kept[keys_[i]] = column_.take(i);
        keys_.clear();
        for (const Wanted &part : wanted) {
            std::unique_ptr<PaintedElement> element;
            // Moves the element out of the map. What is still in the map at the end of the block
            // has no wanted key any more and is destroyed with it.
            if (const auto found = kept.find(part.key); found != kept.end())
                element = std::move(found->second);
            // For a new key the existing element is null, so refreshed has to build one; for a
            // kept one it may update it and return null.
            if (std::unique_ptr<PaintedElement> fresh = refreshed(part, element.get()))
                element = std::move(fresh);
            column_.add(std::move(element), part.spaceAbove);
            keys_.push_back(part.key);
        }
    }
    // Needed even when the status row was kept: being the latest reply is not part of StatusLook,
    // so a change in it reaches the row only here.
    showActions();
}

// Brings one part up to date. Null means that the existing element stays, already updated where
// needed. When nothing exists yet the dynamic casts yield null too, so the same code then goes on
// to build the element.
std::unique_ptr<PaintedElement> ModelMessage::refreshed(const Wanted &wanted, PaintedElement *existing) {
    if (wanted.piece)
        return pieceView(*wanted.piece, existing);
    if (wanted.key == kSourcesKey) {
        std::vector<WebSource> shown = WebSource::shown(inputs_.message->sources);
        if (auto *view = dynamic_cast<SourcesView *>(existing); view && view->sources() == shown)
            return nullptr;
        // An opener from the inputs is used if its open function is set; otherwise the one made
        // above serves.
        return std::make_unique<SourcesView>(std::move(shown),
                                             inputs_.linkOpener.open ? inputs_.linkOpener : sourcesLinkOpener());
    }
    if (wanted.key == kChangedFilesKey) {
        ChangedFilesViewInputs files;
        files.files = ChangedFile::inCalls(inputs_.message->toolCalls);
        // The files as they were before the reply, only where they can be put back.
        if (inputs_.onRestoreFiles)
            files.snapshots = FileSnapshot::before({*inputs_.message});
        files.workingFolder = inputs_.workingFolder;
        files.onRestoreFiles = inputs_.onRestoreFiles;
        files.filesRestored = inputs_.filesRestored;
        files.diffLayout = inputs_.diffLayout;
        files.setDiffLayout = inputs_.setDiffLayout;
        // The existing view gets the new inputs on every refresh, with no comparison here, since
        // they hold callbacks that cannot be compared.
        if (auto *view = dynamic_cast<ChangedFilesView *>(existing)) {
            view->update(std::move(files));
            return nullptr;
        }
        return std::make_unique<ChangedFilesView>(std::move(files));
    }
    if (wanted.key == kActivityKey || wanted.key == kStatusKey)
        return statusView(existing);
    // Only the three notice keys are left at this point.
    return noticeView(wanted.key, existing);
}

// Shared by single cards and groups, so a call is shown under the same conditions in both.
ToolCardContext ModelMessage::cardContext() const {
    ToolCardContext context;
    context.live = inputs_.generating;
    context.approval = inputs_.approval;
    context.onAnswer = inputs_.onApprove;
    context.projectFolder = inputs_.toolFolder;
    context.titleFolder = inputs_.workingFolder;
    context.diffLayout = inputs_.diffLayout;
    context.setDiffLayout = inputs_.setDiffLayout;
    return context;
}

// Only the call that awaitedCall names is marked as waiting, so at most one card asks at a time.
ToolCallViewInputs ModelMessage::cardInputs(qsizetype index) const {
    return toolCardInputs(inputs_.message->toolCalls[std::size_t(index)], cardContext(), false, index == awaitedCall(),
                          false);
}

// The group gets pointers to the calls and thoughts inside the message, not copies, so they hold
// only as long as the message keeps those lists unchanged.
ToolCallGroupInputs ModelMessage::groupInputs(const ReplyPiece &piece) const {
    const ChatMessage &message = *inputs_.message;
    ToolCallGroupInputs group;
    // lastCall is inclusive: a piece from 3 to 5 holds three calls.
    for (qsizetype i = piece.firstCall; i <= piece.lastCall; ++i)
        group.calls.push_back(&message.toolCalls[std::size_t(i)]);
    for (const auto &[before, thought] : piece.thoughtsBefore)
        group.reasoningBefore.emplace_back(before, &message.reasoning[std::size_t(thought)]);
    group.endsMessage = piece.endsMessage;
    const qsizetype awaited = awaitedCall();
    // The index is counted from the start of the group: with calls 3 to 5 and call 4 awaited it is
    // 1. If the awaited call lies elsewhere, or is -1, the field keeps its default.
    if (awaited >= piece.firstCall && awaited <= piece.lastCall)
        group.awaitingIndex = awaited - piece.firstCall;
    group.context = cardContext();
    return group;
}

// Each kind first tries to reuse the existing element by casting it to the view it needs. A cast
// that fails, because there is no element or it is of another type, leads to a new one.
std::unique_ptr<PaintedElement> ModelMessage::pieceView(const ReplyPiece &piece, PaintedElement *existing) {
    const ChatMessage &message = *inputs_.message;
    switch (piece.kind) {
    case ReplyPieceKind::text: {
        const QStringView slice = QStringView(message.text).sliced(piece.from, piece.to - piece.from);
        if (auto *text = dynamic_cast<ReplyMarkdown *>(existing)) {
            // Compared as views, so unchanged text is neither copied nor set again; this matters
            // when a long reply is refreshed often.
            if (QStringView(text->text()) != slice) {
                text->setText(slice.toString());
                column_.invalidate(*text);
            }
            return nullptr;
        }
        ReplyMarkdownOptions options;
        options.baseFolder = inputs_.workingFolder;
        return std::make_unique<ReplyMarkdown>(slice.toString(), options);
    }
    case ReplyPieceKind::thought: {
        const Reasoning &thought = message.reasoning[std::size_t(piece.thought)];
        if (auto *view = dynamic_cast<ReasoningView *>(existing)) {
            // Updated when the thought changes or when its streaming starts or ends, since either
            // alone changes what is shown.
            if (!(view->reasoning() == thought) || view->streaming() != piece.streaming)
                view->update(thought, piece.streaming);
            return nullptr;
        }
        return std::make_unique<ReasoningView>(thought, piece.streaming);
    }
    case ReplyPieceKind::checkpoint:
        // The line is built again if its round differs or if restoring has become possible or
        // impossible.
        if (auto *line = dynamic_cast<CheckpointLine *>(existing);
            line && line->round() == piece.round && line->restoreButton().usable() == bool(inputs_.onRestoreCheckpoint))
            return nullptr;
        return std::make_unique<CheckpointLine>(piece.round, inputs_.onRestoreCheckpoint);
    case ReplyPieceKind::panel: {
        // A plan, questions or a task list shows as its card; a call whose input does not read as
        // one, or that failed, keeps its tool card.
        PlanPanelInputs panelInputs;
        panelInputs.call = &message.toolCalls[std::size_t(piece.firstCall)];
        panelInputs.generating = inputs_.generating;
        panelInputs.answerText = inputs_.answerText;
        panelInputs.onApprovePlan = inputs_.onApprovePlan;
        panelInputs.onAnswerQuestions = inputs_.onAnswerQuestions;
        PlanPanel panel = planPanelFor(panelInputs, existing);
        if (panel.shows) {
            // Shown with nothing made means that the existing panel goes on serving, so it only
            // has to be drawn again. The null then returned tells the caller to keep it.
            if (!panel.made)
                column_.invalidate(*existing);
            return std::move(panel.made);
        }
        // If the existing element was a panel, the cast to ToolCallView below fails and a new card
        // takes its place.
        [[fallthrough]];
    }
    case ReplyPieceKind::toolCall:
        if (auto *card = dynamic_cast<ToolCallView *>(existing)) {
            card->update(cardInputs(piece.firstCall));
            return nullptr;
        }
        return std::make_unique<ToolCallView>(cardInputs(piece.firstCall));
    case ReplyPieceKind::toolGroup:
        if (auto *group = dynamic_cast<ToolCallGroup *>(existing)) {
            group->update(groupInputs(piece));
            return nullptr;
        }
        return std::make_unique<ToolCallGroup>(groupInputs(piece));
    case ReplyPieceKind::readImages: {
        std::vector<ShownImage> shown = readImagesOf(message, piece.imageCalls);
        // The same images in the same order keep their element, so it is not built anew on each
        // update.
        if (auto *images = dynamic_cast<ToolCallImages *>(existing); images && sameImages(images->images(), shown))
            return nullptr;
        return std::make_unique<ToolCallImages>(std::move(shown), kReadImagesHeight);
    }
    }
    return nullptr;
}

// Reads the message's optional values without a check: wantedParts adds a notice key only when the
// value behind it is set.
std::unique_ptr<PaintedElement> ModelMessage::noticeView(const QString &key, PaintedElement *existing) {
    const ChatMessage &message = *inputs_.message;
    const MessageTexts texts = MessageTexts::current();
    QString text;
    std::function<void()> action;
    char16_t glyph = MessageIcons::pauseCircle;
    bool button = true;
    if (key == kTurnLimitKey) {
        text = texts.toolTurnLimit(*message.toolTurnLimit);
        action = inputs_.onContinue;
    } else if (key == kInterruptionKey) {
        text = message.interruption->error ? texts.cutOffWithError(*message.interruption->error)
                                           : texts.cutOffWhenClosed();
        action = inputs_.onResume;
        glyph = MessageIcons::error;
        // Only the interruption notice drops its button when there is no action. The other two
        // keep theirs, and whether it can be used is compared below.
        button = action != nullptr;
    } else {
        text = texts.spendLimit(formatDollars(*message.spendLimit));
        action = inputs_.onContinue;
    }
    // Functions cannot be compared, so only the presence of an action counts. The glyph needs no
    // check, because it follows from the key.
    if (auto *notice = dynamic_cast<LimitNotice *>(existing); notice && notice->message() == text &&
                                                              notice->showsButton() == button &&
                                                              notice->continueButton().usable() == (action != nullptr))
        return nullptr;
    return std::make_unique<LimitNotice>(text, std::move(action), glyph, button);
}

// Makes the last part in either of its two forms and records in statusLook_ what it shows. That
// record is what lets the next update leave an unchanged part alone.
std::unique_ptr<PaintedElement> ModelMessage::statusView(PaintedElement *existing) {
    const ChatMessage &message = *inputs_.message;
    StatusLook look;
    if (inputs_.generating) {
        look.activity = activityLineFor(message, inputs_.retryAttempt, inputs_.retryReason, awaitedCall() >= 0);
        if (auto *indicator = dynamic_cast<TypingIndicator *>(existing)) {
            if (statusLook_ && *statusLook_ == look)
                return nullptr;
            // The running indicator is updated and not replaced, so a new label does not put
            // another element in its place.
            indicator->update(look.activity->label, look.activity->detail, look.activity->activity);
            statusLook_ = std::make_unique<StatusLook>(std::move(look));
            return nullptr;
        }
        auto indicator =
            std::make_unique<TypingIndicator>(look.activity->label, look.activity->detail, look.activity->activity);
        // A new indicator has to be told the setting, which may have been given before it existed.
        indicator->setReduceMotion(reduceMotion_);
        // Comes after the look's last use, since the look is moved from here.
        statusLook_ = std::make_unique<StatusLook>(std::move(look));
        return indicator;
    }
    look.branchIndex = message.branchIndex;
    look.branchCount = message.branchCount();
    look.canSwitch = inputs_.switchBranch != nullptr;
    look.stopped = message.stopped;
    if (!message.text.trimmed().isEmpty())
        look.copyText = message.text;
    look.regenerate = inputs_.onRegenerate != nullptr;
    look.branch = inputs_.onBranch != nullptr;
    look.usage = inputs_.usage;
    // The look alone does not settle it: the existing element must also be a row, because a key
    // that is new to the column has no element to keep.
    if (dynamic_cast<InlineRow *>(existing) && statusLook_ && *statusLook_ == look)
        return nullptr;

    const AppLocalizations &app = AppLocalizations::current();
    const MessageTexts texts = MessageTexts::current();
    std::vector<InlineRow::Part> parts;
    // With a single branch there is nothing to switch between, so the switcher appears from two
    // on.
    if (look.branchCount >= 2) {
        auto switcher =
            std::make_unique<BranchSwitcherElement>(look.branchIndex, look.branchCount, inputs_.switchBranch);
        const int width = switcher->naturalWidth();
        parts.push_back({std::move(switcher), width});
    }
    if (look.stopped) {
        TextStyle style = AppTheme::current().text(TextRole::labelMedium);
        style.color = AppTheme::current().scheme().onSurfaceVariant;
        auto label = std::make_unique<LabelElement>(app.toolStatusStopped(), style, MessageIcons::pause);
        const int width = label->naturalWidth();
        parts.push_back({std::move(label), width});
    }
    if (look.copyText) {
        auto copy = std::make_unique<CopyButtonElement>(*look.copyText, kActionIcon);
        const int width = copy->naturalWidth();
        parts.push_back({std::move(copy), width, true});
    }
    // Reads the width before the button is moved into the list; afterwards the pointer is empty.
    const auto addButton = [&](char16_t glyph, const QString &tip, const std::function<void()> &action) {
        auto button = std::make_unique<IconButtonElement>(glyph, tip, action, kActionIcon);
        const int width = button->naturalWidth();
        parts.push_back({std::move(button), width, true});
    };
    if (look.regenerate)
        addButton(MessageIcons::regenerate, texts.regenerate(), inputs_.onRegenerate);
    if (look.branch)
        addButton(MessageIcons::branchOff, texts.branchIntoNewChat(), inputs_.onBranch);
    if (look.usage) {
        // Rich text on purpose: a plain tooltip whose first line looks like markup is shown as markup,
        // and that line holds a model id someone else chose.
        auto usage =
            std::make_unique<LabelElement>(look.usage->label, usageLabelStyle(AppTheme::current()), 0,
                                           Qt::convertFromPlainText(look.usage->tooltip, Qt::WhiteSpaceNoWrap));
        const int width = usage->naturalWidth();
        parts.push_back({std::move(usage), width, true, true});
    }
    auto row = std::make_unique<InlineRow>(kStatusRowHeight, InlineRow::Align::start);
    row->setParts(std::move(parts));
    // The new row starts in the state that fits now: shown for the latest reply or under the
    // pointer.
    row->setGroupShown(inputs_.isLatestReply || hovered_, false);
    statusLook_ = std::make_unique<StatusLook>(std::move(look));
    return row;
}

// Does nothing while the reply is generated, as there is no status row then.
void ModelMessage::showActions() {
    if (InlineRow *row = statusRow())
        row->setGroupShown(inputs_.isLatestReply || hovered_);
}

void ModelMessage::setReduceMotion(bool reduce) {
    // Kept for indicators made later, and passed on at once to one that is already there.
    reduceMotion_ = reduce;
    if (TypingIndicator *line = indicator())
        line->setReduceMotion(reduce);
}

bool ModelMessage::mouseMove(QMouseEvent &event, QPoint point) {
    // std::exchange returns the old value, so the row is told only on the first move after
    // entering, not on each one. The column gets every move.
    if (!std::exchange(hovered_, true))
        showActions();
    return column_.mouseMove(event, point);
}

void ModelMessage::mouseLeave() {
    if (std::exchange(hovered_, false))
        showActions();
    column_.mouseLeave();
}

// Null if the piece has no place in the column, as with a blank slice of text.
PaintedElement *ModelMessage::viewOf(const ReplyPiece &piece) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == piece.identity)
            return column_.at(i);
    return nullptr;
}

namespace {

// Collects the elements of one type from top to bottom. The column keeps owning them, and a later
// update may destroy them, so the pointers are not for storing.
template <typename View>
std::vector<View *> viewsIn(const ElementColumn &column) {
    std::vector<View *> found;
    for (std::size_t i = 0; i < column.count(); ++i)
        if (auto *view = dynamic_cast<View *>(column.at(i)))
            found.push_back(view);
    return found;
}

}  // namespace

std::vector<ReasoningView *> ModelMessage::thoughts() const { return viewsIn<ReasoningView>(column_); }
std::vector<ToolCallView *> ModelMessage::cards() const { return viewsIn<ToolCallView>(column_); }
std::vector<ToolCallGroup *> ModelMessage::groups() const { return viewsIn<ToolCallGroup>(column_); }
std::vector<LimitNotice *> ModelMessage::notices() const { return viewsIn<LimitNotice>(column_); }

SourcesView *ModelMessage::sources() const {
    const std::vector<SourcesView *> found = viewsIn<SourcesView>(column_);
    return found.empty() ? nullptr : found.front();
}

InlineRow *ModelMessage::statusRow() const {
    // The static cast rests on statusView, which builds an InlineRow whenever the key is the
    // status key. The check for an empty list comes first, because back() needs an element.
    return !keys_.empty() && keys_.back() == kStatusKey ? static_cast<InlineRow *>(column_.at(keys_.size() - 1))
                                                        : nullptr;
}

TypingIndicator *ModelMessage::indicator() const {
    // Rests in the same way on statusView building a TypingIndicator for the activity key.
    return !keys_.empty() && keys_.back() == kActivityKey ? static_cast<TypingIndicator *>(column_.at(keys_.size() - 1))
                                                          : nullptr;
}

std::optional<int> ModelMessage::checkpointTop(qint64 round) const {
    // Has to be spelled exactly like the identity of the checkpoint piece: round 3 looks for
    // "checkpoint:3". If the column has no such line the result is empty, which differs from a
    // line at the very top.
    const QString key = QStringLiteral("checkpoint:%1").arg(round);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key)
            return column_.topOf(i);
    return std::nullopt;
}

}  // namespace pelto
