#include "agent/llm/generate_with_retries.h"

#include <QTimer>
#include <coroutine>

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/retry_policy.h"
#include "agent/llm/timer_interval.h"

namespace pelto::llm {

namespace {

// Resumes the waiting coroutine when the timer fires or the token is set, whichever is first.
class WaitState {
public:
    WaitState(std::chrono::milliseconds wait, std::shared_ptr<CancelToken> cancel)
        : wait_(timerInterval(wait)), cancel_(std::move(cancel)) {}
    ~WaitState() { QObject::disconnect(cancelled_); }

    bool cancelled() const { return cancel_ && cancel_->isCancelled(); }
    void start(std::coroutine_handle<> handle) {
        handle_ = handle;
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { resume(); });
        if (cancel_)
            cancelled_ = QObject::connect(cancel_.get(), &CancelToken::cancelled, [this] { resume(); });
        timer_.start(wait_);
    }

private:
    void resume() {
        timer_.stop();
        QObject::disconnect(cancelled_);
        // Resumed from the event loop, not from inside the timer's own signal: the coroutine
        // drops this state (and its timer) as soon as it goes on.
        if (auto handle = std::exchange(handle_, {}))
            QTimer::singleShot(0, [handle] { handle.resume(); });
    }

    std::chrono::milliseconds wait_;
    std::shared_ptr<CancelToken> cancel_;
    QTimer timer_;
    QMetaObject::Connection cancelled_;
    std::coroutine_handle<> handle_;
};

// The server's wait, when it gave one the policy takes: its parser drops absurd values, and a hint
// made up elsewhere is held to the same range.
std::optional<std::chrono::milliseconds> hintedWait(const std::optional<RetryHint> &hint) {
    if (!hint || !hint->after || *hint->after < hint->after->zero() || *hint->after > kLongestHintedWait)
        return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(*hint->after);
}

struct CancellableWait {
    std::shared_ptr<WaitState> state;
    bool await_ready() const noexcept { return state->cancelled(); }
    void await_suspend(std::coroutine_handle<> handle) { state->start(handle); }
    void await_resume() const {
        if (state->cancelled())
            throw genkit::RequestCancelledError();
    }
};

}  // namespace

QCoro::Task<> waitUnlessCancelled(std::chrono::milliseconds wait, std::shared_ptr<CancelToken> cancel) {
    // Bound to a local: g++ 12 destroys a temporary awaiter that owns a shared pointer twice.
    CancellableWait waiting{std::make_shared<WaitState>(wait, std::move(cancel))};
    co_await waiting;
}

QCoro::Task<genkit::GenerateResponse> generateWithRetries(genkit::Model &model, genkit::GenerateRequest request,
                                                          std::function<void(const genkit::GenerateChunk &)> onChunk,
                                                          RetrySettings settings) {
    const ScopePtr outer = request.scope;
    for (int retries = 0;;) {
        auto hint = std::make_shared<std::optional<RetryHint>>();
        genkit::GenerateRequest attempt = request;
        attempt.scope = RequestScope::withHints(outer, [hint](const RetryHint &h) { *hint = h; });
        bool streamed = false;
        std::exception_ptr failure;
        try {
            genkit::GenerateStream stream = model.generate(std::move(attempt));
            auto &chunks = stream.chunks();
            for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it) {
                streamed = true;
                if (onChunk)
                    onChunk(*it);
            }
            co_return stream.response();
        } catch (...) {
            failure = std::current_exception();
        }
        const bool stopped = request.cancel && request.cancel->isCancelled();
        if (stopped || streamed || retries >= settings.maxRetries)
            std::rethrow_exception(failure);
        const bool again = *hint && (*hint)->shouldRetry ? *(*hint)->shouldRetry : isRetryableError(failure);
        if (!again)
            std::rethrow_exception(failure);
        ++retries;
        std::optional<std::chrono::milliseconds> wait = hintedWait(*hint);
        if (!wait)
            wait = timerInterval(settings.delay ? settings.delay(retries) : retryDelay(retries));
        if (settings.onRetry)
            settings.onRetry(retries, *wait, failure);
        co_await waitUnlessCancelled(*wait, request.cancel);
    }
}

}  // namespace pelto::llm
