#pragma once
// The prompt stash as screens see it: the stashed prompts, newest first, at most twenty, read from
// the stash file on first use. Adds and removals run one after another, each on the list the one
// before it left; the list changes (and `changed` fires) before the file is written, so a screen
// shows a change at once.

#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_clock.h"
#include "features/chat/file_prompt_stash_store.h"

namespace pelto {

// A prompt the stash took, and whether its file was written: a prompt that was not is lost at the
// next start, so the one who stashed it should keep it.
struct AddedPrompt {
    StashedPrompt prompt;
    bool saved = false;
};

class PromptStashController : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kLimit = 20;

    PromptStashController(FilePromptStashStore store, std::shared_ptr<ChatClock> clock, QObject *parent = nullptr);
    ~PromptStashController() override { *alive_ = false; }

    // None until the file was read; reading starts on first use.
    const std::optional<std::vector<StashedPrompt>> &prompts();
    // Completes with the list once it is read.
    QCoro::Task<std::vector<StashedPrompt>> loaded();

    // Completes with the new prompt once its save has ended; a failed save is logged and told.
    QCoro::Task<AddedPrompt> add(QString text, std::vector<Attachment> attachments, std::optional<QString> folder);
    QCoro::Task<void> remove(QString id);

signals:
    void changed();

private:
    using Change = std::function<std::vector<StashedPrompt>(std::vector<StashedPrompt>)>;
    // True when the file was written.
    QCoro::Task<bool> apply(Change change);
    void startLoading();
    QCoro::Task<void> readFile(std::shared_ptr<void> finish);

    FilePromptStashStore store_;
    std::shared_ptr<ChatClock> clock_;
    std::optional<std::vector<StashedPrompt>> prompts_;
    std::optional<QFuture<void>> loading_;
    QFuture<void> tail_;  // the end of the change chain
    int counter_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
