// ComposerState: attachments. Adding files, the mentions picked from the suggestions, inserting
// text, and what a paste attaches; with the free pieces of composer_attachments.h.

#include "features/chat/ui/composer/composer_attachments.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "agent/tools/process_mentions.h"
#include "agent/tools/project_listing.h"
#include "features/chat/ui/composer/composer_sources.h"
#include "features/chat/ui/composer/composer_state.h"
#include "features/git/git_client.h"
#include "l10n/app_localizations.h"
#include "l10n/composer_input_texts.h"
#include "shared/core/text_trim.h"
#include "shared/models/attachment_error.h"
#include "shared/platform/native_reply.h"
#include "shared/platform/native_window.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {

constexpr qint64 kAttachmentMebibyte = 1'048'576;

// Turns an attachment error into the text shown to the user. The limit is rounded up to whole
// mebibytes: 1,500,000 bytes gives 2,548,575 / 1,048,576, so 2. An error of another kind than size
// counts as an unsupported file.
AttachmentReading refusedFor(const AttachmentError &error) {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    if (const auto *large = dynamic_cast<const AttachmentTooLargeError *>(&error))
        return {std::nullopt,
                texts.largerThan(error.name(), (large->limit() + kAttachmentMebibyte - 1) / kAttachmentMebibyte)};
    return {std::nullopt, texts.notSupported(error.name())};
}

// A process has no name here, since pickContext() hands that kind to startProcessMention() before
// it asks for one.
QString contextAttachmentName(ContextMention kind) {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    switch (kind) {
    case ContextMention::diff:
        return texts.uncommittedChangesName;
    case ContextMention::branch:
        return texts.branchChangesName;
    case ContextMention::terminal:
        return texts.terminalOutputName;
    case ContextMention::process:
        break;
    }
    return {};
}

// A missing problem is treated as a failure, so the user gets a message whenever the content could
// not be had.
QString contextProblemToast(std::optional<ContextMentionProblem> problem) {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    switch (problem.value_or(ContextMentionProblem::failed)) {
    case ContextMentionProblem::noChanges:
        return texts.noChanges;
    case ContextMentionProblem::noBaseBranch:
        return texts.noBaseBranch;
    case ContextMentionProblem::onBaseBranch:
        return texts.onBaseBranch;
    case ContextMentionProblem::emptyTerminal:
        return texts.emptyTerminal;
    case ContextMentionProblem::failed:
        break;
    }
    return texts.gitCouldNotRead;
}

bool holdsNamed(const std::vector<Attachment> &attachments, const QString &name) {
    return std::any_of(attachments.begin(), attachments.end(),
                       [&](const Attachment &attachment) { return attachment.name() == name; });
}

// The first of name(1), name(2), ... that no attachment has.
QString firstFreeName(const std::vector<Attachment> &attachments, const std::function<QString(int)> &name) {
    // With attachments named for 1 and 3 this gives the name for 2. The name function must give a
    // different text for each number, or a taken name would keep the loop going for ever.
    for (int n = 1;; ++n)
        if (!holdsNamed(attachments, name(n)))
            return name(n);
}

}  // namespace

// Catches the attachment errors here, so callers get a value holding either an attachment or a
// refusal to show. That also keeps them from leaving the worker thread readAttachmentFile() runs
// on.
AttachmentReading attachmentFromMemory(const QString &name, const QByteArray &bytes) {
    try {
        return {Attachment::fromBytes(name, bytes), QString()};
    } catch (const AttachmentError &error) {
        return refusedFor(error);
    }
}

// addFiles() runs this on a worker thread, so it works only from its arguments and touches nothing
// of the composer's state. The name is given apart from the path because the refusals and the
// attachment carry it.
AttachmentReading readAttachmentFile(const QString &path, const QString &name) {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, texts.couldNotRead(name)};
    // A folder, a named pipe, a socket or a device is no file to attach; opening a pipe would wait
    // for a writer, and reading a device would never end.
    if (!info.isFile())
        return {std::nullopt, texts.notSupported(name)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, texts.couldNotRead(name)};
    // Peeking leaves the read position at the start, so the read below still gets these five
    // bytes. The limit depends on the name and on how the content begins.
    const QByteArray head = file.peek(5);
    const qint64 limit = Attachment::limitFor(name, head);
    // Checked before reading, so that an oversized file is not loaded into memory just to be
    // refused.
    if (info.size() > limit)
        return {std::nullopt, texts.largerThan(name, (limit + kAttachmentMebibyte - 1) / kAttachmentMebibyte)};
    // One byte past the limit is enough to tell a file that grew since it was sized.
    const QByteArray bytes = file.read(limit + 1);
    // A failed read gives back an empty or shortened array, which would otherwise pass for the
    // file's content.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, texts.couldNotRead(name)};
    return attachmentFromMemory(name, bytes);
}

ComposerPasteAction::ComposerPasteAction(TextHandler text, AttachmentsHandler onPasteAttachments,
                                         std::function<void()> ownPaste)
    : text_(std::move(text)), onPasteAttachments_(std::move(onPasteAttachments)), ownPaste_(std::move(ownPaste)) {}

// Offers a paste to the attachments first, then to the text handler, and last to the field's own
// paste. The handlers and the clipboard's text are copied into locals up front, because the action
// may be gone and the clipboard changed by the time the awaited answer arrives.
QCoro::Task<void> ComposerPasteAction::invoke() const {
    const TextHandler text = text_;
    const std::function<void()> ownPaste = ownPaste_;
    const QString pasted = QGuiApplication::clipboard()->text();
    const bool hasText = !pasted.isEmpty();
    std::optional<bool> answer;
    if (onPasteAttachments_) {
        QCoro::Task<std::optional<bool>> asking = onPasteAttachments_(hasText);
        answer = co_await asking;
    }
    // Only a plain true ends the paste here; false and no answer both go on to the text.
    if (answer == true)
        co_return;
    if (hasText && text && text(pasted))
        co_return;
    if (ownPaste)
        ownPaste();
}

// Exactly 4000 characters are not yet long, 4001 are. Counting line breaks catches short lines
// too: 80 breaks make 81 lines.
bool isLongPaste(const QString &text) { return text.size() > 4000 || text.count(u'\n') >= 80; }

// Gives nothing both when the platform call fails and when the clipboard holds neither files nor
// an image, so the caller has a single case to handle. File paths win over an image if both are
// there.
QCoro::Task<std::optional<ClipboardAttachments>> readClipboardAttachments() {
    NativeWindow::ClipboardAttachments found;
    try {
        QCoro::Task<NativeWindow::ClipboardAttachments> reading = NativeWindow::clipboardAttachments();
        found = co_await reading;
    } catch (const NativeCallException &) {
        co_return std::nullopt;
    }
    ClipboardAttachments attachments;
    if (found.paths && !found.paths->isEmpty())
        attachments.paths = *found.paths;
    else if (found.png && !found.png->isEmpty())
        attachments.png = *found.png;
    else
        co_return std::nullopt;
    co_return attachments;
}

// Reads the items one after another into a list of its own, then merges that list into the
// attachments in one step. Refusals are gathered on the way and shown as one toast, so a bad file
// does not stop the others.
QCoro::Task<void> ComposerState::addFiles(std::vector<ComposerFileItem> items, std::optional<QStringList> names) {
    // The flag is shared so that it outlives this object. After a wait it has to be looked at
    // before any member is touched.
    const std::shared_ptr<bool> alive = alive_;
    if (items.empty())
        co_return;
    const ComposerInputTexts texts = ComposerInputTexts::current();
    std::vector<Attachment> added;
    QStringList refusals;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Counts the files read so far as well, so no file is read that could not fit. The loop
        // ends here, which leaves one limit message however many items remain.
        if (attachments_.size() + added.size() >= std::size_t(kAttachmentLimit)) {
            refusals.append(AppLocalizations::current().composerAttachmentLimit());
            break;
        }
        const ComposerFileItem &item = items[i];
        // The names may be missing or shorter than the items; the part after the last slash then
        // serves, "b.txt" for "/a/b.txt".
        const QString name =
            names && qsizetype(i) < names->size() ? names->at(qsizetype(i)) : item.path.section(u'/', -1);
        AttachmentReading reading;
        if (item.bytes) {
            reading = attachmentFromMemory(name, *item.bytes);
        } else {
            const QString path = item.path;
            // Reading off the interface thread keeps the window responsive. The lambda holds its
            // own copies of path and name, so it does not depend on this coroutine's frame.
            QFuture<AttachmentReading> read =
                QtConcurrent::run([path, name] { return readAttachmentFile(path, name); });
            reading = co_await read;
            if (!*alive)
                co_return;
        }
        if (reading.attachment)
            added.push_back(*reading.attachment);
        else
            refusals.append(reading.refusal);
    }
    // Another add may have finished while these files were read: the limit and the duplicates are
    // checked again against the attachments as they are now.
    std::vector<Attachment> next = attachments_;
    const QString limit = AppLocalizations::current().composerAttachmentLimit();
    for (Attachment &attachment : added) {
        // A duplicate is skipped without a message and before the limit check, so adding the same
        // file again to a full list does not complain.
        if (std::find(next.begin(), next.end(), attachment) != next.end())
            continue;
        if (next.size() >= std::size_t(kAttachmentLimit)) {
            // The reading loop may already have noted the limit; it is told once.
            if (!refusals.contains(limit))
                refusals.append(limit);
            break;
        }
        next.push_back(std::move(attachment));
    }
    setAttachments(std::move(next));
    if (!refusals.isEmpty())
        emit toastRequested(refusals.join(u'\n'));
    emit focusRequested();
}

// Replaces what was typed from start to the caret with the token and puts the caret behind the
// blank after it. In "see @ma" with start 4 and caret 7, "@main.cpp" ends at 13, a space is added
// there and the caret goes to 14. A blank that already follows is reused. start must lie within
// the text, as the clamp needs a lower bound no greater than the upper.
void ComposerState::insertMention(int start, const QString &token) {
    QString text = value_.text;
    const int caret = std::clamp(value_.selectionStart, start, int(text.size()));
    text.replace(start, caret - start, token);
    const int after = start + int(token.size());
    if (after >= text.size() || !isTrimmedBlank(text[after].unicode()))
        text.insert(after, u' ');
    replaceValue(ComposerValue{text, after + 1, after + 1});
    highlight(0);
}

// The mention is written in any case; the file is attached only if no attachment has its relative
// path as name and there is a folder to resolve it in.
void ComposerState::pickFile(int start, const QString &relativePath) {
    insertMention(start, u'@' + relativePath);
    if (holdsNamed(attachments_, relativePath) || !inputs_.folder) {
        emit focusRequested();
        return;
    }
    std::vector<ComposerFileItem> items{ComposerFileItem{tools::pathIn(*inputs_.folder, relativePath), std::nullopt}};
    // The task is not awaited: it runs on after this function returns, and addFiles() asks for the
    // focus when it finishes.
    QCoro::Task<void> adding = addFiles(std::move(items), QStringList{relativePath});
}

// The mention goes into the text before the checks, so it stays there even when the process is
// attached already or the list is full.
void ComposerState::pickProcess(int start, const tools::RunningProcess &process) {
    insertMention(start, QStringLiteral("@process:") + QString::number(process.pid));
    emit focusRequested();
    const Attachment attachment = tools::processAttachment(process);
    if (holdsNamed(attachments_, attachment.name()))
        return;
    if (attachments_.size() >= std::size_t(kAttachmentLimit)) {
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
        return;
    }
    std::vector<Attachment> next = attachments_;
    next.push_back(attachment);
    setAttachments(std::move(next));
}

// Unlike insertMention() this adds no space: the caret stays right after the colon, so that typing
// continues the same token.
void ComposerState::startProcessMention(int start) {
    QString text = value_.text;
    const int caret = std::clamp(value_.selectionStart, start, int(text.size()));
    const QString token = QStringLiteral("@process:");
    text.replace(start, caret - start, token);
    const int after = start + int(token.size());
    replaceValue(ComposerValue{text, after, after});
    highlight(0);
    emit focusRequested();
}

// Writes the mention at once and attaches its content when it has been read. Name and limit are
// checked before the read to spare needless work, and again after it because the list can change
// meanwhile.
QCoro::Task<void> ComposerState::pickContext(int start, ContextMention kind) {
    const std::shared_ptr<bool> alive = alive_;
    if (!inputs_.folder)
        co_return;
    if (kind == ContextMention::process) {
        startProcessMention(start);
        co_return;
    }
    // Copied because the inputs can be replaced with another chat's folder during the wait, while
    // the content must belong to the folder the mention was picked in.
    const QString folder = *inputs_.folder;
    insertMention(start, u'@' + contextMentionName(kind));
    emit focusRequested();
    const QString name = contextAttachmentName(kind);
    if (holdsNamed(attachments_, name))
        co_return;
    if (attachments_.size() >= std::size_t(kAttachmentLimit)) {
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
        co_return;
    }
    // Taken before the wait, so the attachment holds the terminal's text as it was at the time of
    // the pick. It stays empty without sources or a terminal for the folder.
    std::optional<QString> terminal;
    if (sources_)
        if (const std::shared_ptr<TerminalTab> tab = terminalFor(sources_->terminalTabs(), folder))
            terminal = terminalText(tab->terminal());
    const std::shared_ptr<const GitClient> git = sources_ ? sources_->git() : std::make_shared<const GitClient>();
    QCoro::Task<ContextMentionContent> reading = readContextMention(kind, folder, git, terminal);
    const ContextMentionContent content = co_await reading;
    if (!*alive)
        co_return;
    if (!content.text) {
        emit toastRequested(contextProblemToast(content.problem));
        co_return;
    }
    // The list may have changed while the content was read.
    if (holdsNamed(attachments_, name))
        co_return;
    if (attachments_.size() >= std::size_t(kAttachmentLimit)) {
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
        co_return;
    }
    std::vector<Attachment> next = attachments_;
    next.emplace_back(name, QStringLiteral("text/plain"), *content.text);
    setAttachments(std::move(next));
}

// The selection may run backwards: in "abcd" with the selection from 3 to 1, inserting "X" gives
// "aXd" and the caret at 2. Positions outside the text, such as -1, append at the end instead.
void ComposerState::insertText(const QString &inserted) {
    QString text = value_.text;
    int from = std::min(value_.selectionStart, value_.selectionEnd);
    int to = std::max(value_.selectionStart, value_.selectionEnd);
    if (from < 0 || to > text.size())
        from = to = int(text.size());
    text.replace(from, to - from, inserted);
    const int caret = from + int(inserted.size());
    replaceValue(ComposerValue{text, caret, caret});
    emit focusRequested();
}

// Answers true when the paste is dealt with and false when the text should be pasted instead.
QCoro::Task<bool> ComposerState::pasteClipboardAttachments(bool hasText) {
    const std::shared_ptr<bool> alive = alive_;
    const ClipboardReader reader = clipboard_;
    if (!reader)
        co_return false;
    QCoro::Task<std::optional<ClipboardAttachments>> reading = reader();
    const std::optional<ClipboardAttachments> found = co_await reading;
    // If the composer went away during the wait, attachments found still answer true, so the
    // caller does not go on to paste text. Nothing found answers false.
    if (!found || !*alive)
        co_return found.has_value();
    // Copied files are attached even when the clipboard also offers text, which is often just
    // their names.
    if (found->holdsFiles()) {
        std::vector<ComposerFileItem> items;
        for (const QString &path : found->paths)
            items.push_back(ComposerFileItem{path, std::nullopt});
        QCoro::Task<void> adding = addFiles(std::move(items));
        co_await adding;
        co_return true;
    }
    // An image copied with its text (a spreadsheet's cells, a page's picture) pastes the text.
    if (hasText)
        co_return false;
    const ComposerInputTexts texts = ComposerInputTexts::current();
    const QString name = firstFreeName(attachments_, [&texts](int n) { return texts.pastedImage(n); });
    // The bytes are at hand, so the path stays empty and the name must be passed along with them.
    std::vector<ComposerFileItem> items{ComposerFileItem{QString(), found->png}};
    QCoro::Task<void> adding = addFiles(std::move(items), QStringList{name});
    co_await adding;
    co_return true;
}

// Returns false when the text is short, the list is full or the attachment is refused, and the
// caller then pastes it as ordinary text. True means it was attached, with a toast that offers to
// turn it back into text.
bool ComposerState::pasteAsAttachment(const QString &text) {
    if (!isLongPaste(text) || attachments_.size() >= std::size_t(kAttachmentLimit))
        return false;
    const ComposerInputTexts texts = ComposerInputTexts::current();
    const QString name = firstFreeName(attachments_, [&texts](int n) { return texts.pastedText(n); });
    std::optional<Attachment> attachment;
    try {
        attachment = Attachment::fromBytes(name, text.toUtf8());
    } catch (const AttachmentError &) {
        // Too long even for a text file: pasted into the box after all.
        return false;
    }
    std::vector<Attachment> next = attachments_;
    next.push_back(*attachment);
    setAttachments(std::move(next));
    // The toast can outlive the composer, so its action holds only a weak reference and checks
    // that the flag still exists and is still true before it uses this object.
    const std::weak_ptr<bool> alive = alive_;
    emit toastWithActionRequested(texts.longTextAttached, texts.pasteAsText, [this, alive, attachment, text] {
        const std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living)
            return;
        std::vector<Attachment> without = attachments_;
        // Looked up by value, since the list may have changed since the paste. If the attachment
        // is gone, the text is not inserted either, so pressing the action twice cannot insert it
        // twice.
        const auto found = std::find(without.begin(), without.end(), *attachment);
        if (found == without.end())
            return;
        without.erase(found);
        setAttachments(std::move(without));
        // Goes in at the selection as it is now, which may differ from where the paste was made.
        insertText(text);
    });
    return true;
}

}  // namespace pelto
