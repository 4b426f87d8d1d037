// The prompt stash in the message box: putting what the box holds aside, bringing a stashed prompt
// back in front of what it holds now, and the add menu's two entries. Stashing empties the box at
// once; a prompt whose stash file could not be written comes straight back, since it would be gone
// at the next start.

#include <algorithm>

#include "features/chat/prompt_stash_controller.h"
#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/composer/composer_state.h"
#include "l10n/app_localizations.h"
#include "l10n/restore_texts.h"
#include "shared/core/text_trim.h"
#include "shared/theme/app_icons.h"

namespace pelto {

void ComposerState::setPromptStash(PromptStashController *stash, StashPresenter presenter) {
    if (stash_)
        disconnect(stash_, nullptr, this, nullptr);
    stash_ = stash;
    stashPresenter_ = std::move(presenter);
    if (stash_)
        connect(stash_, &PromptStashController::changed, this, &ComposerState::changed);
    emit changed();
}

int ComposerState::stashCount() const {
    if (!stash_)
        return 0;
    const std::optional<std::vector<StashedPrompt>> &prompts = stash_->prompts();
    return prompts ? int(prompts->size()) : 0;
}

bool ComposerState::stashKey(bool repeated) {
    if (!stash_)
        return false;
    // A held key stashes once; its repeats are taken and do nothing.
    if (sending_ || repeated)
        return true;
    if (hasInput()) {
        QCoro::Task<void> stashing = stashDraft();
        Q_UNUSED(stashing);
    } else {
        QCoro::Task<void> bringing = unstash();
        Q_UNUSED(bringing);
    }
    return true;
}

QCoro::Task<void> ComposerState::stashDraft() {
    PromptStashController *stash = stash_;
    if (!stash || sending_ || !hasInput())
        co_return;
    const QString text = value_.text;
    std::vector<Attachment> attachments = std::exchange(attachments_, {});
    keptText_ = QString();
    replaceValue(ComposerValue{});
    // A stashed draft is no step of the history and leaves no dismissed suggestions behind.
    history_.reset();
    clearDismissedText();
    emit changed();
    const std::optional<QString> folder = inputs_.workingDirectory ? inputs_.workingDirectory : inputs_.folder;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<AddedPrompt> adding = stash->add(text, std::move(attachments), folder);
    const AddedPrompt added = co_await adding;
    if (!*alive)
        co_return;
    const RestoreTexts texts = RestoreTexts::current();
    if (!added.saved) {
        restoreStash(added.prompt);
        emit toastRequested(texts.promptNotStashed());
        co_return;
    }
    emit announced(texts.promptStashed());
    if (stashPresenter_.undoToast) {
        const std::weak_ptr<bool> living = alive_;
        stashPresenter_.undoToast(texts.promptStashed(), [this, living, prompt = added.prompt] {
            // Ctrl+S or the stash dialog may have brought the prompt back already.
            if (const std::shared_ptr<bool> still = living.lock(); still && *still && isStashed(prompt.id))
                restoreStash(prompt);
        });
    }
}

QCoro::Task<void> ComposerState::unstash() {
    PromptStashController *stash = stash_;
    if (!stash)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::vector<StashedPrompt>> loading = stash->loaded();
    const std::vector<StashedPrompt> prompts = co_await loading;
    if (!*alive)
        co_return;
    const RestoreTexts texts = RestoreTexts::current();
    if (prompts.empty()) {
        emit toastRequested(texts.noStashedPromptsHint(stashKeyLabel()));
        co_return;
    }
    std::optional<StashedPrompt> taken;
    const bool only = prompts.size() == 1;
    if (only) {
        taken = prompts.front();
    } else if (stashPresenter_.pick) {
        QCoro::Task<std::optional<StashedPrompt>> picking = stashPresenter_.pick();
        taken = co_await picking;
        if (!*alive)
            co_return;
    }
    if (!taken) {
        emit focusRequested();
        co_return;
    }
    restoreStash(*taken);
    if (only)
        emit toastRequested(texts.stashedPromptRestored());
}

bool ComposerState::isStashed(const QString &id) const {
    if (!stash_ || !stash_->prompts())
        return false;
    const std::vector<StashedPrompt> &prompts = *stash_->prompts();
    return std::any_of(prompts.begin(), prompts.end(), [&](const StashedPrompt &prompt) { return prompt.id == id; });
}

void ComposerState::restoreStash(StashedPrompt prompt) {
    // Held by value: the removal can change the list a reference into it would point to.
    if (stash_) {
        QCoro::Task<void> removing = stash_->remove(prompt.id);
        Q_UNUSED(removing);
    }
    QStringList parts;
    if (!prompt.text.isEmpty())
        parts.append(prompt.text);
    if (const QStringView typed = trimBlanks(value_.text); !typed.isEmpty())
        parts.append(typed.toString());
    std::vector<Attachment> attachments = prompt.attachments;
    attachments.insert(attachments.end(), attachments_.begin(), attachments_.end());
    // Nothing the user attached is dropped: the box keeps them all and says that a message takes
    // five, as it does for a queued message taken back.
    const bool overLimit = attachments.size() > std::size_t(kAttachmentLimit);
    attachments_ = std::move(attachments);
    replaceValue(ComposerValue::caretAtEnd(parts.join(QStringLiteral("\n\n"))));
    emit focusRequested();
    emit changed();
    if (overLimit)
        emit toastRequested(AppLocalizations::current().composerAttachmentLimit());
}

std::vector<StashMenuEntry> ComposerState::stashMenuEntries() {
    std::vector<StashMenuEntry> entries;
    if (!stash_)
        return entries;
    const RestoreTexts texts = RestoreTexts::current();
    if (hasInput())
        entries.push_back({AppIcons::stash, texts.stashPrompt(), [this] {
                               QCoro::Task<void> stashing = stashDraft();
                               Q_UNUSED(stashing);
                           }});
    if (const int count = stashCount(); count > 0)
        entries.push_back({AppIcons::unstash, texts.stashedPromptsEntry(count), [this] {
                               QCoro::Task<void> bringing = unstash();
                               Q_UNUSED(bringing);
                           }});
    return entries;
}

}  // namespace pelto
