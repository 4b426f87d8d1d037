/*
 * Drives one model request through generateWithRetries, feeding each chunk into the draft and
 * collecting the parts for the final message. StartedModel adapts the caller's start function to
 * the model interface that the retry code expects. A stopped reply is noticed in the two
 * callbacks, which throw ReplyStopped to unwind the stream, and again once the attempts are over;
 * each way ends in an empty result.
 */
#include "agent/runtime/stream_with_retries.h"

#include "agent/llm/generate_with_retries.h"
#include "agent/runtime/failure_text.h"
#include "shared/core/app_log.h"

namespace pelto::runtime {

namespace {

// Lets generateWithRetries call the reply's own request function for each attempt.
class StartedModel : public genkit::Model {
public:
    explicit StartedModel(StartRequest start) : start_(std::move(start)) {}
    QString name() const override { return QString(); }
    // Only the scope is passed on; the start function supplies the rest of the request itself.
    genkit::GenerateStream generate(genkit::GenerateRequest request) override { return start_(request.scope); }

private:
    StartRequest start_;
};

// Raised from inside the stream when the reply stopped, so the stream is dropped (which closes the
// connection) and nothing is retried.
struct ReplyStopped {};

}  // namespace

QCoro::Task<std::optional<StreamedResponse>> streamWithRetries(ReplyDraft &draft, StartRequest start,
                                                               StreamSettings settings) {
    StartedModel model(std::move(start));
    genkit::GenerateRequest request;
    request.cancel = settings.whenCancelled;
    std::vector<genkit::Part> parts;
    bool attemptStreamed = false;
    bool sawText = false;

    const auto onChunk = [&](const genkit::GenerateChunk &chunk) {
        if (!settings.isActive())
            throw ReplyStopped{};
        // Runs on the first chunk of each attempt. After a failed first attempt the caller sees
        // onRetry(1), then onRetry with none when the second attempt begins to arrive.
        if (!attemptStreamed && settings.onRetry)
            settings.onRetry(std::nullopt);
        attemptStreamed = true;
        parts.insert(parts.end(), chunk.content.begin(), chunk.content.end());
        draft.addThought(ReplyDraft::reasoningIn(chunk.content));
        const QString text = chunk.text();
        if (!text.isEmpty())
            sawText = true;
        draft.addText(text);
    };
    llm::RetrySettings retries;
    retries.delay = settings.retryDelay;
    retries.onRetry = [&](int attempt, std::chrono::milliseconds wait, std::exception_ptr error) {
        if (!settings.isActive())
            throw ReplyStopped{};
        appLog(QStringLiteral("Request failed, trying again in %1 ms: %2")
                   .arg(wait.count())
                   .arg(failureText(error, QStringLiteral("unknown error"))));
        // Each attempt starts with no parts, so the final message is built from the last attempt
        // alone.
        parts.clear();
        attemptStreamed = false;
        if (settings.onRetry)
            settings.onRetry(attempt);
    };

    std::optional<genkit::GenerateResponse> response;
    try {
        // Bound to a local so no temporary lives inside the co_await (g++ 12 destroys those twice).
        QCoro::Task<genkit::GenerateResponse> attempts =
            llm::generateWithRetries(model, std::move(request), onChunk, retries);
        response = co_await attempts;
    } catch (const ReplyStopped &) {
        co_return std::nullopt;
    } catch (...) {
        // A failure that arrives after the reply stopped, such as one caused by cancelling, counts
        // as a stop and isn't reported as an error.
        if (!settings.isActive())
            co_return std::nullopt;
        throw;
    }
    // The reply may have stopped after the last chunk, when no callback was left to notice it.
    if (!settings.isActive())
        co_return std::nullopt;
    genkit::throwIfFailed(*response);
    StreamedResponse result;
    // Reads the response's message, so it has to come before the move on the next line.
    result.message = ReplyDraft::withStreamedReasoning(response->message, parts);
    result.response = std::move(*response);
    result.streamed = sawText;
    co_return result;
}

}  // namespace pelto::runtime
