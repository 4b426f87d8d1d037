#pragma once
// Compaction: a long chat is shortened by asking the model for written notes on everything before
// the user's latest question and attaching them to that question's message, after which a request
// sends only the notes and what follows them. The notes must let the work go on without the
// transcript, so the instructions ask for requests, decisions, files, commands and the next step.

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/llm/genkit/genkit.h"
#include "agent/llm/genkit/model_reference.h"
#include "agent/llm/http/cancel_token.h"
#include "shared/core/app_error.h"
#include "shared/models/ai_settings.h"
#include "shared/models/chat_message.h"

namespace pelto::runtime {

// The model gave no usable notes; nothing was changed.
class SummaryError : public AppError {
public:
    using AppError::AppError;
};

// The failure of a summary the user asked for. Its message is the cause's own sentence; the screen
// puts "Couldn't summarize the conversation: " before it.
class CompactionError : public AppError {
public:
    explicit CompactionError(std::exception_ptr cause);
    const std::exception_ptr &cause() const { return cause_; }

private:
    std::exception_ptr cause_;
};

// Attachment texts and hidden prompts longer than this are cut in the transcript.
inline constexpr qsizetype kLongestTranscriptText = 4000;
// Tool outputs longer than this are cut in the transcript.
inline constexpr qsizetype kLongestTranscriptOutput = 2000;

// The instructions that open the summary request.
QString summaryInstructions();
// The messages as the plain-text transcript the model summarizes.
QString summaryTranscript(const std::vector<ChatMessage> &messages);

// The notes on `messages`, from the model with the provider's long-output options. Throws the
// response's failure, or SummaryError when the answer is empty or was cut off at the output limit.
QCoro::Task<ContextSummary> summarizeMessages(std::shared_ptr<const genkit::Genkit> framework,
                                              genkit::ModelReference model, std::shared_ptr<llm::CancelToken> cancel,
                                              std::vector<ChatMessage> messages, QString modelName,
                                              AiProvider provider);

struct BoundarySummary {
    qsizetype boundary = 0;  // the message that carries the summary
    ContextSummary summary;
};

// The summary of the sent messages before the last question, made with the settings' provider and
// named after its chosen model; none when there is nothing before that question to summarize.
QCoro::Task<std::optional<BoundarySummary>> summarizeBeforeLastQuestion(std::vector<ChatMessage> messages,
                                                                        std::shared_ptr<const genkit::Genkit> framework,
                                                                        std::shared_ptr<llm::CancelToken> cancel,
                                                                        genkit::ModelReference model,
                                                                        AiSettings settings);

// A copy of the list whose message at `boundary` carries the summary.
std::vector<ChatMessage> withContextSummary(std::vector<ChatMessage> messages, qsizetype boundary,
                                            ContextSummary summary);

}  // namespace pelto::runtime
