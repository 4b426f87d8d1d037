/*
 * Holds the text, attachments and send progress of one message box and moves them between chats,
 * the draft store and the callbacks in its inputs. Each text or selection change ends in
 * valueChanged, which feeds the typed-ahead tracker and schedules a draft write. A chat switch is
 * noticed in setInputs, by comparing the old inputs with the new. Both send and restoreDraft copy
 * alive_ before they suspend and test it afterwards, because the destructor sets it to false while
 * they may still be waiting.
 */
#include "features/chat/ui/composer/composer_state.h"

#include <QSet>

#include "l10n/app_localizations.h"
#include "shared/core/text_trim.h"

namespace pelto {

ComposerAction composerAction(bool busy, ComposerPrefix prefix, bool canSend) {
    // A running reply yields stop only when nothing can be sent: busy with "!ls" ready to go gives
    // run, while busy with an empty box gives stop.
    if (busy && !canSend)
        return ComposerAction::stop;
    switch (prefix) {
    case ComposerPrefix::shell:
        return ComposerAction::run;
    case ComposerPrefix::note:
        return ComposerAction::remember;
    case ComposerPrefix::none:
        break;
    }
    return busy ? ComposerAction::queue : ComposerAction::send;
}

QString uniqueAttachmentName(const QString &name, const std::vector<Attachment> &attachments) {
    QSet<QString> taken;
    for (const Attachment &attachment : attachments)
        taken.insert(attachment.name());
    if (!taken.contains(name))
        return name;
    // A leading dot belongs to the stem: ".env" has no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    // Testing for dot > 0 covers both a missing dot (-1) and a leading one (0). "a.b.txt" splits
    // at its last dot into "a.b" and ".txt".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // The loop ends because the taken names are finite. With "shot.png" and "shot 2.png" taken, n
    // = 2 collides and n = 3 gives "shot 3.png".
    for (int n = 2;; ++n) {
        const QString candidate = stem + u' ' + QString::number(n) + extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

std::optional<QString> callKey(const std::optional<ToolCall> &call) {
    if (!call)
        return std::nullopt;
    // A call without a round is written as "null", which keeps it apart from a call of round 0.
    return (call->round ? QString::number(*call->round) : QStringLiteral("null")) + u':' +
           QString::number(call->offset) + u':' + call->ref();
}

ComposerState::ComposerState(ComposerInputs inputs, DraftStoreLookup drafts, std::shared_ptr<ChatClock> clock,
                             QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), lookupDrafts_(std::move(drafts)), clock_(std::move(clock)) {
    typedAhead_.textChanged(value_.text);
    // The store has to be looked up before restoreDraft, which ends at once when drafts_ is null.
    readDraftStore();
    // A QCoro task starts at once and runs on after its Task object is gone, so dropping it here
    // does not cancel the read.
    QCoro::Task<void> restoring = restoreDraft();
    Q_UNUSED(restoring);
}

ComposerState::~ComposerState() {
    // Typing younger than kDraftRest is still waiting for its timer, so it is written here before
    // the flag goes down.
    keepDraftNow();
    *alive_ = false;
}

// Without a chat id the part after the colon is empty, so such a box has a draft of its own, for
// example "chat:".
QString ComposerState::draftId() const { return inputs_.draftScope + u':' + inputs_.chatId.value_or(QString()); }

bool ComposerState::hasInput() const { return !trimBlanks(value_.text).isEmpty() || !attachments_.empty(); }

bool ComposerState::sendsQueued() const {
    return !hasInput() && !inputs_.busy && inputs_.queuedMessage && inputs_.onSendQueuedNow;
}

ComposerMode ComposerState::mode() const {
    return composerModeOf(inputs_.planMode, inputs_.autoRunCommands, inputs_.acceptEdits);
}

ComposerPrefix ComposerState::prefix() const {
    if (shellCommand())
        return ComposerPrefix::shell;
    if (note())
        return ComposerPrefix::note;
    return ComposerPrefix::none;
}

void ComposerState::setValue(const ComposerValue &value) {
    if (value == value_)
        return;
    // Compared before value_ is overwritten. A moved caret or selection alone skips onChanged but
    // still reaches valueChanged.
    const bool edited = value.text != value_.text;
    value_ = value;
    if (edited)
        onChanged();
    valueChanged();
}

void ComposerState::typeValue(const ComposerValue &value) {
    if (value == value_)
        return;
    const bool edited = value.text != value_.text;
    value_ = value;
    // The field does not hold this value yet, unlike in setValue, so the view has to be told to
    // show it.
    emit valueReplaced();
    if (edited)
        onChanged();
    valueChanged();
}

// Leaves onChanged out, since the text does not come from typing. An equal value emits nothing at
// all, so callers that changed something else must emit changed themselves.
void ComposerState::replaceValue(const ComposerValue &value) {
    if (value == value_)
        return;
    value_ = value;
    emit valueReplaced();
    valueChanged();
}

void ComposerState::valueChanged() {
    typedAhead_.textChanged(value_.text);
    keepDraftSoon();
    emit changed();
}

void ComposerState::setAttachments(std::vector<Attachment> attachments) {
    attachments_ = std::move(attachments);
    emit changed();
}

void ComposerState::setInputs(ComposerInputs inputs) {
    // The new inputs go in first because draftId() and mode() read inputs_; the old ones stay at
    // hand for the comparisons below.
    const ComposerInputs previous = std::exchange(inputs_, std::move(inputs));
    readDraftStore();
    // While a send runs, a new chat id leaves the box as it is, so the send can still compare its
    // snapshot with what the box holds.
    if (previous.chatId != inputs_.chatId && !sending_) {
        // The pending draft carries its own id, so it goes to the chat it was typed in.
        keepDraftNow();
        unsentByChat_[previous.chatId] = Unsent{attachments_, value_};
        const auto found = unsentByChat_.find(inputs_.chatId);
        const bool known = found != unsentByChat_.end();
        Unsent unsent = known ? found->second : Unsent{};
        if (known)
            unsentByChat_.erase(found);
        // Set ahead of replaceValue so that keepDraftSoon finds the text unchanged and does not
        // write a draft for merely showing it.
        keptText_ = unsent.value.text;
        attachments_ = std::move(unsent.attachments);
        history_.reset();
        dismissedText_.reset();
        replaceValue(unsent.value);
        // A chat seen before comes back from memory, even with an empty box, and its stored draft
        // is not read again. The read needs the empty text that replaceValue has just set.
        if (!known) {
            QCoro::Task<void> restoring = restoreDraft();
            Q_UNUSED(restoring);
        }
    }
    const ComposerMode before = composerModeOf(previous.planMode, previous.autoRunCommands, previous.acceptEdits);
    if (inputs_.showsModes && before != mode())
        emit announced(AppLocalizations::current().composerModeAnnouncement(label(mode())));
    // Passing the same waiting call again gives the same key, so repeated inputs do not pull the
    // focus a second time.
    if (inputs_.onApprove && callKey(previous.awaitingCall) != callKey(inputs_.awaitingCall))
        emit approvalFocusRequested();
    emit changed();
}

void ComposerState::readDraftStore() {
    // The lookup may find no store yet; it is tried again on each setInputs until it returns one,
    // which is then kept.
    if (!drafts_ && lookupDrafts_)
        drafts_ = lookupDrafts_();
}

void ComposerState::keepDraftSoon() {
    if (value_.text == keptText_)
        return;
    keptText_ = value_.text;
    // The id is fixed now, not when the timer fires, so a later change of chat cannot redirect the
    // text.
    pendingDraft_ = PendingDraft{draftId(), value_.text};
    // Only the last text of a burst of typing is written.
    draftTimer_ = clock_->after(kDraftRest, [this, alive = std::weak_ptr<bool>(alive_)] {
        // A coroutine may hold the flag longer than the composer lives, so a successful lock is
        // not enough and the value is tested too.
        if (const std::shared_ptr<bool> living = alive.lock(); living && *living)
            keepDraftNow();
    });
}

void ComposerState::keepDraftNow() {
    draftTimer_.reset();
    if (pendingDraft_ && drafts_) {
        // The task receives its own copies of the store, id and text, which is why pendingDraft_
        // can be cleared while the write is still running.
        QCoro::Task<void> writing = writeDraft(drafts_, pendingDraft_->id, pendingDraft_->text);
        Q_UNUSED(writing);
    }
    pendingDraft_.reset();
}

void ComposerState::forgetDraft(const QString &id) {
    // A pending draft of the same id must go first, or its timer would write the text back after
    // it was cleared. A draft pending for another chat is left alone.
    if (pendingDraft_ && pendingDraft_->id == id) {
        draftTimer_.reset();
        pendingDraft_.reset();
    }
    if (drafts_) {
        QCoro::Task<void> writing = writeDraft(drafts_, id, QString());
        Q_UNUSED(writing);
    }
}

// The parameters are taken by value so that they live in the coroutine frame. No member is touched
// after the wait, so no alive_ check is needed.
QCoro::Task<void> ComposerState::writeDraft(std::shared_ptr<ComposerDrafts> drafts, QString id, QString text) {
    QCoro::Task<bool> writing = drafts->write(std::move(id), std::move(text));
    co_await writing;
}

QCoro::Task<void> ComposerState::restoreDraft() {
    const std::shared_ptr<ComposerDrafts> drafts = drafts_;
    if (!drafts)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString id = draftId();
    QCoro::Task<std::optional<QString>> reading = drafts->read(id);
    const std::optional<QString> stored = co_await reading;
    // A read that returns after the chat changed or the user began to type is dropped.
    if (!*alive || !stored || draftId() != id || !value_.text.isEmpty())
        co_return;
    // Marks the text as already kept, so showing it does not schedule writing it back.
    keptText_ = *stored;
    replaceValue(ComposerValue::caretAtEnd(*stored));
}

QCoro::Task<void> ComposerState::send() {
    if (sendsQueued()) {
        // The call changes the chat, and the page answers with new inputs that replace this one.
        const std::function<void()> sendNow = inputs_.onSendQueuedNow;
        // Called through a copy, since new inputs arriving during the call would destroy the
        // function held in inputs_.
        sendNow();
        co_return;
    }
    if (!canSend())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString text = value_.text;
    const std::vector<Attachment> sent = attachments_;
    const QString id = draftId();
    // From here canSend() is false, so a second send returns early until this one ends.
    sending_ = true;
    emit changed();
    // A "!" command runs and a "#" note is written at once, also while a reply runs.
    const std::optional<QString> command = shellCommand();
    const std::optional<QString> noted = command ? std::nullopt : note();
    if (command || noted) {
        try {
            QCoro::Task<void> running = command ? runShellCommand(text, *command) : addNote(text, *noted);
            co_await running;
        } catch (...) {
            if (*alive) {
                sending_ = false;
                emit changed();
            }
            throw;
        }
        if (*alive) {
            sending_ = false;
            emit changed();
        }
        co_return;
    }
    // Chosen once, by whether the chat is busy at this moment. If the callback is not set, taken
    // stays false and the box keeps its content.
    const ComposerInputs::Submit submit = inputs_.busy ? inputs_.onQueue : inputs_.onSubmit;
    bool taken = false;
    try {
        if (submit) {
            QCoro::Task<bool> submitting = submit(text, sent);
            taken = co_await submitting;
        }
    } catch (...) {
        if (*alive) {
            sending_ = false;
            emit changed();
        }
        throw;
    }
    if (!*alive)
        co_return;
    if (taken) {
        history_.add(text);
        // Text typed while the send ran stays, and so does its draft.
        if (value_.text == text) {
            // With the kept text emptied first, clearing the box schedules no draft write;
            // forgetDraft then clears the draft under the id noted at the start.
            keptText_ = QString();
            replaceValue(ComposerValue{});
            forgetDraft(id);
        }
        // Only attachments from the snapshot are removed, so a file added while the send ran stays
        // in the box.
        std::vector<Attachment> kept;
        for (const Attachment &attachment : attachments_)
            if (std::find(sent.begin(), sent.end(), attachment) == sent.end())
                kept.push_back(attachment);
        attachments_ = std::move(kept);
        emit focusRequested();
    }
    sending_ = false;
    emit changed();
}

void ComposerState::editQueued() {
    if (!inputs_.onTakeQueued || !inputs_.queuedMessage)
        return;
    // Taking the message and then cutting attachments would lose some; leave both where they are.
    if (inputs_.queuedMessage->attachments.size() + attachments_.size() > std::size_t(kAttachmentLimit)) {
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
        return;
    }
    // Copied for the same reason as in send: taking the message may bring new inputs while the
    // function runs.
    const std::function<std::optional<QueuedMessage>()> take = inputs_.onTakeQueued;
    const std::optional<QueuedMessage> queued = take();
    if (!queued)
        return;
    const QStringView typed = trimBlanks(value_.text);
    QString text = queued->text;
    // "first" queued and "  more  " in the box give "first\n\nmore"; a blank box adds no
    // separator.
    if (!typed.isEmpty())
        text += QStringLiteral("\n\n") + typed.toString();
    std::vector<Attachment> attachments = queued->attachments;
    attachments.insert(attachments.end(), attachments_.begin(), attachments_.end());
    attachments_ = std::move(attachments);
    replaceValue(ComposerValue::caretAtEnd(text));
    emit focusRequested();
    // Needed when the text and caret came out unchanged, because replaceValue is then silent
    // although the attachments may differ.
    emit changed();
}

void ComposerState::setMode(ComposerMode chosen) {
    if (chosen == mode())
        return;
    // Each callback may lead to new inputs, so the flags and functions are read from one copy
    // throughout the change.
    const ComposerInputs inputs = inputs_;
    if (inputs.acceptEdits && chosen != ComposerMode::acceptEdits && inputs.onAcceptEditsChanged)
        inputs.onAcceptEditsChanged(false);
    if (inputs.autoRunCommands && chosen != ComposerMode::autoRun && inputs.onAutoRunCommandsChanged)
        inputs.onAutoRunCommandsChanged(false);
    if (inputs.planMode && chosen != ComposerMode::plan && inputs.onPlanModeChanged)
        inputs.onPlanModeChanged(false);
    switch (chosen) {
    case ComposerMode::acceptEdits:
        if (inputs.onAcceptEditsChanged)
            inputs.onAcceptEditsChanged(true);
        break;
    case ComposerMode::autoRun:
        if (inputs.onAutoRunCommandsChanged)
            inputs.onAutoRunCommandsChanged(true);
        break;
    case ComposerMode::plan:
        if (inputs.onPlanModeChanged)
            inputs.onPlanModeChanged(true);
        break;
    // Asking is the state with the three flags off, so the calls above have already done the work.
    case ComposerMode::ask:
        break;
    }
}

void ComposerState::fill(const QString &text) {
    replaceValue(ComposerValue::caretAtEnd(text));
    emit focusRequested();
}

void ComposerState::quote(const QString &quoted) {
    if (quoted.isEmpty())
        return;
    // The reply side formats the quote (blank lines around it included); it goes in at the selection.
    const int start = std::min(value_.selectionStart, value_.selectionEnd);
    // The selection may run backwards, hence min and max. In "hello world" with 6 to 11 selected,
    // the five characters "> q\n\n" replace "world" and the caret lands at 6 + 5 = 11.
    const int end = std::max(value_.selectionStart, value_.selectionEnd);
    QString text = value_.text;
    text.replace(start, end - start, quoted);
    const int caret = start + int(quoted.size());
    replaceValue(ComposerValue{text, caret, caret});
    emit focusRequested();
}

QCoro::Task<void> ComposerState::attachImage(QByteArray bytes, QString name) {
    std::vector<ComposerFileItem> files;
    files.push_back(ComposerFileItem{name, std::move(bytes)});
    // The image has no path of its own, so its name stands in that field; the name passed on is
    // first made distinct from the attachments present now.
    QCoro::Task<void> adding = addFiles(std::move(files), QStringList{uniqueAttachmentName(name, attachments_)});
    co_await adding;
}

}  // namespace pelto
