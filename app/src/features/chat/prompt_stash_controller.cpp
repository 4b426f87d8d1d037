/*
 * Runs the reading of the stash file and each later change as one chain of futures, with `tail_`
 * as its end. A step takes the current end as the one to wait for and puts its own future there
 * before it first suspends, so steps finish in the order they were asked for. The steps share
 * `prompts_`, and `alive_` tells a resumed step whether the controller still exists.
 */
#include "features/chat/prompt_stash_controller.h"

#include <QFutureInterface>
#include <QTimeZone>
#include <algorithm>
#include <qcoro/qcorofuture.h>

#include "shared/core/app_log.h"

namespace pelto {

namespace {

// Marks a step of the chain finished however the step ends.
struct StashStepFinish {
    // Held through a shared pointer by the running step, so an early return or an exception
    // finishes it too; a step left unfinished would block the changes behind it for good.
    QFutureInterface<void> step;
    ~StashStepFinish() { step.reportFinished(); }
};

QFuture<void> finishedStashStep() {
    QFutureInterface<void> done;
    done.reportStarted();
    done.reportFinished();
    return done.future();
}

}  // namespace

PromptStashController::PromptStashController(FilePromptStashStore store, std::shared_ptr<ChatClock> clock,
                                             QObject *parent)
    : QObject(parent), store_(std::move(store)), clock_(std::move(clock)), tail_(finishedStashStep()) {}

const std::optional<std::vector<StashedPrompt>> &PromptStashController::prompts() {
    startLoading();
    return prompts_;
}

void PromptStashController::startLoading() {
    if (loading_)
        return;
    auto step = std::make_shared<StashStepFinish>();
    step->step.reportStarted();
    // Set before the reading starts, so a call made from a slot of `changed` finds it and doesn't
    // read the file a second time.
    loading_ = step->step.future();
    tail_ = *loading_;
    QCoro::Task<void> reading = readFile(std::move(step));
    Q_UNUSED(reading);
}

QCoro::Task<void> PromptStashController::readFile(std::shared_ptr<void> finish) {
    Q_UNUSED(finish);  // held until the list is in place
    // A copy of the pointer, since the controller may be destroyed while the file is being read
    // and its members can't be asked then.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::vector<StashedPrompt>> reading = store_.load();
    std::vector<StashedPrompt> prompts = co_await reading;
    if (!*alive)
        co_return;
    // Times are kept to the millisecond, so prompts can tie; a stable sort leaves those in the
    // file's order, where add() put the newer one first.
    std::stable_sort(prompts.begin(), prompts.end(),
                     [](const StashedPrompt &a, const StashedPrompt &b) { return a.createdAt > b.createdAt; });
    if (prompts.size() > kLimit)
        prompts.resize(kLimit);
    prompts_ = std::move(prompts);
    emit changed();
}

QCoro::Task<std::vector<StashedPrompt>> PromptStashController::loaded() {
    startLoading();
    const std::shared_ptr<bool> alive = alive_;
    QFuture<void> loading = *loading_;
    co_await loading;
    co_return *alive &&prompts_ ? *prompts_ : std::vector<StashedPrompt>();
}

// If A and B are added before the file was read, A waits for the reading and B for the end of A's
// save. B therefore builds on A's list, and the two writes don't overlap.
QCoro::Task<bool> PromptStashController::apply(Change change) {
    startLoading();
    auto step = std::make_shared<StashStepFinish>();
    step->step.reportStarted();
    QFuture<void> previous = tail_;
    tail_ = step->step.future();
    const std::shared_ptr<bool> alive = alive_;
    co_await previous;
    if (!*alive)
        co_return false;
    try {
        std::vector<StashedPrompt> next = change(prompts_.value_or(std::vector<StashedPrompt>()));
        // Stays in place when the save fails; the next change then writes the whole list, this one
        // included.
        prompts_ = next;
        emit changed();
        QCoro::Task<void> saving = store_.save(std::move(next));
        co_await saving;
        co_return true;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to save the stashed prompts: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

QCoro::Task<AddedPrompt> PromptStashController::add(QString text, std::vector<Attachment> attachments,
                                                    std::optional<QString> folder) {
    StashedPrompt prompt;
    // The counter keeps two prompts of one microsecond apart; the time keeps runs apart.
    prompt.id = QString::number(clock_->nowMicroseconds()) + u'-' + QString::number(counter_++);
    prompt.text = std::move(text);
    prompt.attachments = std::move(attachments);
    prompt.folder = std::move(folder);
    prompt.createdAt = QDateTime::fromMSecsSinceEpoch(clock_->nowMicroseconds() / 1000).toLocalTime();
    // Holds its own copy of the prompt, as it runs only after the earlier steps. On a full list
    // the new prompt makes 21, and the resize drops the oldest at the back.
    Change change = [prompt](std::vector<StashedPrompt> prompts) {
        std::erase_if(prompts, [&prompt](const StashedPrompt &each) { return each.id == prompt.id; });
        prompts.insert(prompts.begin(), prompt);
        if (prompts.size() > kLimit)
            prompts.resize(kLimit);
        return prompts;
    };
    QCoro::Task<bool> applying = apply(std::move(change));
    const bool saved = co_await applying;
    co_return AddedPrompt{prompt, saved};
}

// An unknown id leaves the list as it was, yet `changed` still fires and the file is still
// written.
QCoro::Task<void> PromptStashController::remove(QString id) {
    Change change = [id](std::vector<StashedPrompt> prompts) {
        std::erase_if(prompts, [&id](const StashedPrompt &each) { return each.id == id; });
        return prompts;
    };
    QCoro::Task<bool> applying = apply(std::move(change));
    co_await applying;
}

}  // namespace pelto
