// ComposerState: the "!" and "#" lines. A shell command runs in the chat's folder and what it
// printed is attached to the message being written; a note goes to the folder's instructions. Both
// are carried out by the page, at once, also while a reply runs.

#include "features/chat/ui/composer/composer_state.h"
#include "l10n/app_localizations.h"

namespace pelto {

QCoro::Task<void> ComposerState::runShellCommand(QString text, QString command) {
    const std::shared_ptr<bool> alive = alive_;
    if (attachments_.size() >= std::size_t(kAttachmentLimit)) {
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
        co_return;
    }
    const auto run = inputs_.onShellCommand;
    QCoro::Task<std::optional<Attachment>> running = run(command);
    const std::optional<Attachment> output = co_await running;
    if (!output || !*alive)
        co_return;
    history_.add(text);
    // What the user typed while the command ran stays; the output is attached either way.
    if (value_.text == text)
        replaceValue(ComposerValue{});
    std::vector<Attachment> next = attachments_;
    next.push_back(*output);
    setAttachments(std::move(next));
    emit focusRequested();
}

QCoro::Task<void> ComposerState::addNote(QString text, QString note) {
    const std::shared_ptr<bool> alive = alive_;
    const auto add = inputs_.onAddNote;
    QCoro::Task<bool> adding = add(note);
    const bool written = co_await adding;
    if (!written || !*alive)
        co_return;
    history_.add(text);
    if (value_.text == text)
        replaceValue(ComposerValue{});
    emit focusRequested();
}

}  // namespace pelto
