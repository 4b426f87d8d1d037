#pragma once
// The live part of the composer, apart from how it is drawn: the text and selection of the box,
// its attachments, the send in progress, the unsent text of the chats the user switched away
// from, the draft kept for each chat, the queued message taken back, and the mode switch. The
// view mirrors the value into its text field and reports the user's edits back.
//
// A send is asynchronous and the composer can be removed while it runs; every continuation checks
// that the composer is still there before it touches anything.

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_clock.h"
#include "features/chat/composer_drafts.h"
#include "features/chat/stashed_prompt.h"
#include "features/chat/ui/composer/composer_inputs.h"
#include "features/chat/ui/composer/composer_mode.h"
#include "features/chat/ui/composer/context_mentions.h"
#include "features/chat/ui/composer/input_history.h"
#include "features/chat/ui/composer/mention_rules.h"
#include "features/chat/ui/composer/suggestion_entry.h"
#include "shared/widgets/typed_ahead.h"

namespace pelto {

class PromptStashController;

// What the view lends the prompt stash: a toast whose action the undo key also runs, and the
// dialog that picks one of several stashed prompts (none when closed without a pick).
struct StashPresenter {
    std::function<void(const QString &message, std::function<void()> undo)> undoToast;
    std::function<QCoro::Task<std::optional<StashedPrompt>>()> pick;
};

// One entry of the add menu that the stash offers.
struct StashMenuEntry {
    char16_t icon = 0;
    QString label;
    std::function<void()> onPressed;
};
class ComposerSources;
namespace tools {
struct RunningProcess;
}

// The text of the box with its selection; the caret is the selection's end.
struct ComposerValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    static ComposerValue caretAtEnd(const QString &text) { return {text, int(text.size()), int(text.size())}; }
    bool operator==(const ComposerValue &) const = default;
};

// What the action button does.
enum class ComposerAction { send, queue, stop, run, remember };
// The "!" and "#" openings of the text.
enum class ComposerPrefix { none, shell, note };

ComposerAction composerAction(bool busy, ComposerPrefix prefix, bool canSend);
// `name` when no attachment has it, else "<stem> 2<extension>", "<stem> 3<extension>", ...
QString uniqueAttachmentName(const QString &name, const std::vector<Attachment> &attachments);
// "{round}:{offset}:{ref}" of a call, none without one: a new approval is a new key.
std::optional<QString> callKey(const std::optional<ToolCall> &call);

// A file handed to the box by the file dialog, a drop or the clipboard: its path, or for a pasted
// image its bytes.
struct ComposerFileItem {
    QString path;
    std::optional<QByteArray> bytes;
};

// What the clipboard holds besides text: files, or else an image as PNG.
struct ClipboardAttachments {
    QStringList paths;
    QByteArray png;
    bool holdsFiles() const { return !paths.isEmpty(); }
};
using ClipboardReader = std::function<QCoro::Task<std::optional<ClipboardAttachments>>()>;
// The runner's clipboard: files first, else a PNG image; none when it holds neither or the call
// failed.
QCoro::Task<std::optional<ClipboardAttachments>> readClipboardAttachments();
// More than 4,000 characters, or 80 line breaks or more: pasted as an attachment instead.
bool isLongPaste(const QString &text);

class ComposerState : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttachmentLimit = 5;
    static constexpr std::chrono::milliseconds kDraftRest{400};

    using DraftStoreLookup = std::function<std::shared_ptr<ComposerDrafts>()>;

    ComposerState(ComposerInputs inputs, DraftStoreLookup drafts, std::shared_ptr<ChatClock> clock,
                  QObject *parent = nullptr);
    // Writes a draft still pending.
    ~ComposerState() override;

    const ComposerInputs &inputs() const { return inputs_; }
    void setInputs(ComposerInputs inputs);

    const ComposerValue &value() const { return value_; }
    // Every edit of the user in the box.
    void setValue(const ComposerValue &value);
    // A change a key makes for the user, as the continued list of Shift+Enter: the field shows it,
    // and it counts as the user's edit.
    void typeValue(const ComposerValue &value);
    const std::vector<Attachment> &attachments() const { return attachments_; }
    void setAttachments(std::vector<Attachment> attachments);
    TypedAhead &typedAhead() { return typedAhead_; }

    bool sending() const { return sending_; }
    bool hasInput() const;
    bool canSend() const { return hasInput() && !sending_; }
    bool sendsQueued() const;
    ComposerMode mode() const;
    // The mode the border and menu show: asking first while the mode menu is hidden.
    ComposerMode shownMode() const { return inputs_.showsModes ? mode() : ComposerMode::ask; }
    ComposerPrefix prefix() const;
    // A send in progress keeps the button it was started from (showing its progress), where the
    // bare table would turn a running chat's button into stop.
    ComposerAction action() const {
        return composerAction(inputs_.busy, prefix(), canSend() || (sending_ && hasInput()));
    }
    QString draftId() const;

    // The send button and Enter. Completes when the send ended; a failing callback's failure is
    // passed on after the state is put right.
    QCoro::Task<void> send();
    // Takes the queued message back into the box, in front of what the box holds.
    void editQueued();
    void setMode(ComposerMode mode);

    // Operations the page calls.
    void focus() { emit focusRequested(); }
    void fill(const QString &text);
    // `quoted` is the text already formatted as a quote; nothing happens when it is empty.
    void quote(const QString &quoted);
    QCoro::Task<void> attachImage(QByteArray bytes, QString name);
    // "/{name} " with the caret at its end and the first suggestion highlighted.
    void startCommand(const QString &name);
    // Inserts "@" at the caret and takes the file as if picked there; only with a folder.
    void mentionFile(const QString &path);

    // ---- What is typed: the "!" and "#" lines, the suggestions and the history
    // (composer_suggestions.cpp).
    std::optional<QString> shellCommand() const;
    std::optional<QString> note() const;
    // The "@" mention at the caret; none without a folder, with a selection, or while the text is
    // the one Escape hid the suggestions at.
    std::optional<Mention> mention() const;
    std::vector<Skill> matchingCommands() const;
    void setSources(std::shared_ptr<ComposerSources> sources);
    ComposerSources *sources() const { return sources_.get(); }
    // Works the suggestion list out afresh from the text, the caret and the sources.
    void buildSuggestions();
    const std::vector<SuggestionEntry> &suggestions() const { return suggestions_; }
    const QString &suggestionTitle() const { return suggestionTitle_; }
    int highlighted() const { return highlighted_; }
    // Makes the entry at `index` highlighted and, unless the pointer chose it, has the list scroll
    // just enough to show it.
    void highlight(int index, bool reveal = true);
    // Escape: the suggestions stay hidden while the text is the one of now.
    void dismissSuggestions();
    void clearDismissedText() { dismissedText_.reset(); }
    InputHistory &history() { return history_; }
    // Up (-1) and Down (+1) through the history; false leaves the key to the field.
    bool stepHistory(int delta);
    QCoro::Task<void> searchHistory();

    // ---- Attachments, mentions picked and pasting (composer_attachments.cpp).
    // Adds what it can, in order, and reports the rest in one toast; `names` name the items.
    QCoro::Task<void> addFiles(std::vector<ComposerFileItem> items, std::optional<QStringList> names = std::nullopt);
    void pickFile(int start, const QString &relativePath);
    void pickProcess(int start, const tools::RunningProcess &process);
    QCoro::Task<void> pickContext(int start, ContextMention kind);
    void startProcessMention(int start);
    void insertText(const QString &text);
    // True when the clipboard's files or image were attached.
    QCoro::Task<bool> pasteClipboardAttachments(bool hasText);
    // True when a long text was attached as a file instead of pasted.
    bool pasteAsAttachment(const QString &text);
    void setClipboardReader(ClipboardReader reader) { clipboard_ = std::move(reader); }

    // The prompt stash (composer_stash.cpp); absent until the page gives one.
    void setPromptStash(PromptStashController *stash, StashPresenter presenter);
    int stashCount() const;
    // Ctrl+S: the box is stashed when it holds something, else a stashed prompt comes back; nothing
    // while a send is in progress. False (the key is not taken) without a stash.
    bool stashKey(bool repeated = false);
    QCoro::Task<void> stashDraft();
    QCoro::Task<void> unstash();
    // Takes the prompt out of the stash and puts it in front of what the box holds.
    void restoreStash(StashedPrompt prompt);
    // Whether the prompt of `id` is still in the stash, not yet brought back.
    bool isStashed(const QString &id) const;
    std::vector<StashMenuEntry> stashMenuEntries();

signals:
    // The value changed other than by the user's typing; the view shows it.
    void valueReplaced();
    // Anything the view draws changed.
    void changed();
    void focusRequested();
    // After the frame is drawn, focus the box unless another field or a dialog holds the focus.
    void approvalFocusRequested();
    void announced(const QString &message);
    void toastRequested(const QString &message);
    void toastWithActionRequested(const QString &message, const QString &actionLabel, std::function<void()> action);
    // The list should scroll just enough to show the highlighted row.
    void highlightRevealRequested(int index);

private:
    struct Unsent {
        std::vector<Attachment> attachments;
        ComposerValue value;
    };
    struct PendingDraft {
        QString id;
        QString text;
    };

    void replaceValue(const ComposerValue &value);
    void valueChanged();
    void readDraftStore();
    void keepDraftSoon();
    void keepDraftNow();
    void forgetDraft(const QString &id);
    QCoro::Task<void> restoreDraft();
    QCoro::Task<void> writeDraft(std::shared_ptr<ComposerDrafts> drafts, QString id, QString text);
    // The text changed by the user's typing.
    void onChanged();
    QCoro::Task<void> runShellCommand(QString text, QString command);
    QCoro::Task<void> addNote(QString text, QString note);
    void insertMention(int start, const QString &token);
    void announcePrefix();

    ComposerInputs inputs_;
    DraftStoreLookup lookupDrafts_;
    std::shared_ptr<ChatClock> clock_;
    std::shared_ptr<ComposerDrafts> drafts_;
    ComposerValue value_;
    std::vector<Attachment> attachments_;
    bool sending_ = false;
    TypedAhead typedAhead_;
    std::map<std::optional<QString>, Unsent> unsentByChat_;
    std::shared_ptr<void> draftTimer_;
    std::optional<PendingDraft> pendingDraft_;
    QString keptText_;
    PromptStashController *stash_ = nullptr;
    StashPresenter stashPresenter_;
    InputHistory history_;
    std::optional<ComposerPrefix> lastPrefix_;
    std::optional<QString> dismissedText_;
    int highlighted_ = 0;
    std::vector<SuggestionEntry> suggestions_;
    QString suggestionTitle_;
    FileRanking fileRanking_;
    std::shared_ptr<ComposerSources> sources_;
    bool mentionActive_ = false;
    bool processesListed_ = false;
    ClipboardReader clipboard_ = readClipboardAttachments;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
