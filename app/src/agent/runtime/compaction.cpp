/*
 * Shortens a conversation by having the model write a summary of its older messages.
 * summarizeBeforeLastQuestion picks the messages up to a boundary and awaits summarizeMessages,
 * which sends the instructions and a plain-text transcript as a single user message. Nothing is
 * changed on the way: the caller gets the boundary and the summary back, and withContextSummary
 * then attaches the summary to the message at that boundary. The transcript includes summaries
 * attached earlier, so a later round can build on them. Failures are thrown, which leaves the
 * conversation as it was.
 */
#include "agent/runtime/compaction.h"

#include <QStringList>

#include "agent/llm/chat_token_usage.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/llm/request_scope.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/failure_text.h"
#include "shared/models/left_whole_characters.h"

namespace pelto::runtime {

namespace {

// The number of dropped characters is counted from the part really kept and not from the limit, so
// the two add up to the full size even where the cut falls a little short. Both are counted in
// UTF-16 units. The result is longer than the limit by the length of the note.
QString cutText(const QString &text) {
    if (text.size() <= kLongestTranscriptText)
        return text;
    const QString kept = leftWholeCharacters(text, kLongestTranscriptText);
    return kept + QString::fromUtf8("… (") + QString::number(text.size() - kept.size()) +
           QStringLiteral(" more characters)");
}

// Images and PDFs are mentioned by name only, as their data is no use as transcript text. Any
// other type is taken to be text and goes in, cut to the limit.
void appendAttachment(QString &out, const Attachment &attachment) {
    if (attachment.mimeType().startsWith(QLatin1String("image/")))
        out += QStringLiteral("[Attached image ") + attachment.name() + QStringLiteral("]\n");
    else if (attachment.mimeType() == QLatin1String("application/pdf"))
        out += QStringLiteral("[Attached PDF ") + attachment.name() + QStringLiteral("]\n");
    else
        out += QStringLiteral("<file name=\"") + attachment.name() + QStringLiteral("\">\n") +
               cutText(attachment.data()) + QStringLiteral("\n</file>\n");
}

}  // namespace

// The base class is built before the member, so the message is made from the cause before the
// cause is moved away.
CompactionError::CompactionError(std::exception_ptr cause)
    : AppError(failureText(cause, QStringLiteral("The summary failed."))), cause_(std::move(cause)) {}

QString summaryInstructions() {
    // Each entry becomes one line of the prompt, and the two empty strings become the blank lines
    // around the list. The text ends without a line break; the caller adds the gap before the
    // transcript.
    return QStringList{
        QStringLiteral("Summarize the conversation in the transcript below so it can continue without the "
                       "transcript. The summary replaces it, so keep everything needed to carry on:"),
        QString(),
        QStringLiteral("- What the user asked for and wants: every request they made, in order, with the latest "
                       "in their own words, and the preferences, constraints and corrections they gave. Feedback "
                       "on how to work matters as much as the task."),
        QStringLiteral("- Decisions made and why, including approaches tried and given up on, so they aren't "
                       "tried again."),
        QStringLiteral("- Files read, created or changed, with their paths, what changed in them and why they "
                       "matter; for code the work still depends on, like a signature, a type or a changed "
                       "function, the exact code."),
        QStringLiteral("- Commands run and what they showed, especially errors, test failures and how each was "
                       "fixed or left."),
        QStringLiteral("- The project's conventions learned along the way: how it builds, tests and checks code, "
                       "and patterns its code follows."),
        QStringLiteral("- Where the work stands: what's done and checked, what's done but not yet checked, what's "
                       "left, and the next step exactly as it was about to happen. Only name a next step the "
                       "user asked for."),
        QStringLiteral("- Exact names, paths, values and snippets that later work depends on."),
        QString(),
        QStringLiteral("Leave out greetings and anything settled that no longer matters. Write it in the "
                       "language and script the user used (Traditional or Simplified Chinese as they wrote it), "
                       "as plain notes under short headings, without mentioning that it's a summary."),
    }
        .join(u'\n');
}

QString summaryTranscript(const std::vector<ChatMessage> &messages) {
    QString out;
    for (const ChatMessage &message : messages) {
        // An attached summary covers what came before this message, so it is written ahead of the
        // message's own text. It goes in uncut, since it is all that remains of those messages.
        if (message.contextSummary)
            out += QStringLiteral("<earlier_summary>\n") + message.contextSummary->text +
                   QStringLiteral("\n</earlier_summary>\n\n");
        if (message.role == ChatRole::user) {
            out += QStringLiteral("User: ") + message.text + u'\n';
            // The hidden prompt steered the answer although the user did not type it, so it gets
            // its own tag and is not mixed with the user's words.
            if (message.skillPrompt)
                out += QStringLiteral("<hidden_instructions>\n") + cutText(*message.skillPrompt) +
                       QStringLiteral("\n</hidden_instructions>\n");
            for (const Attachment &attachment : message.attachments)
                appendAttachment(out, attachment);
        } else {
            out += QStringLiteral("Assistant: ") + message.textWithCallsDescribed(kLongestTranscriptOutput) + u'\n';
        }
        out += u'\n';
    }
    // Each message ends with a blank line; this removes the last one, along with any white space
    // the final text ended in. An empty list of messages gives an empty string.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

// Takes its arguments by value because a coroutine outlives the call that starts it: references
// could point to objects that are gone by the time it resumes.
QCoro::Task<ContextSummary> summarizeMessages(std::shared_ptr<const genkit::Genkit> framework,
                                              genkit::ModelReference model, std::shared_ptr<llm::CancelToken> cancel,
                                              std::vector<ChatMessage> messages, QString modelName,
                                              AiProvider provider) {
    const std::shared_ptr<genkit::Model> resolved = framework->model(model);
    if (!resolved)
        throw SummaryError(QStringLiteral("The model %1 isn't available.").arg(model.name));
    genkit::GenerateRequest request;
    request.messages = {
        genkit::Message{genkit::Role::user,
                        {genkit::Part::makeText(summaryInstructions() + QStringLiteral("\n\n<transcript>\n") +
                                                summaryTranscript(messages) + QStringLiteral("\n</transcript>"))}}};
    request.config = llm::longOutputConfig(provider).value_or(Json::object());
    request.cancel = std::move(cancel);
    // The Anthropic family reports its prompt-cache figures only through the request scope.
    auto cache = std::make_shared<std::optional<llm::CacheUsage>>();
    // The callback shares ownership of the slot, so writing to it stays valid for as long as the
    // request scope exists. If no cache figures are reported, the slot stays empty and the usage
    // is worked out without them.
    request.scope = llm::RequestScope::withUsage(nullptr, [cache](const llm::CacheUsage &usage) { *cache = usage; });
    QCoro::Task<genkit::GenerateResponse> generating = genkit::generate(*resolved, std::move(request));
    const genkit::GenerateResponse response = co_await generating;
    // Comes before the checks on the text, so a failed request is reported with its own error and
    // not as an empty summary.
    genkit::throwIfFailed(response);
    const QString text = response.text().trimmed();
    if (text.isEmpty())
        throw SummaryError(QStringLiteral("The model returned an empty summary."));
    // A cut-off summary may lack its end, where the state of the work and the next step are likely
    // to be, so it is refused as a whole. If the limit was reached without any text, the check
    // above has already reported an empty summary.
    if (response.finishReason == genkit::FinishReason::length)
        throw SummaryError(
            QStringLiteral("The summary was cut off at the model's output limit, so the "
                           "conversation was kept as it is."));
    co_return ContextSummary{text, llm::chatTokenUsage(response.usage, provider, *cache), modelName};
}

QCoro::Task<std::optional<BoundarySummary>> summarizeBeforeLastQuestion(std::vector<ChatMessage> messages,
                                                                        std::shared_ptr<const genkit::Genkit> framework,
                                                                        std::shared_ptr<llm::CancelToken> cancel,
                                                                        genkit::ModelReference model,
                                                                        AiSettings settings) {
    // No boundary means there is nothing to summarize, which is a normal result and not an error;
    // the model is not called.
    const std::optional<qsizetype> boundary = compactionBoundary(messages);
    if (!boundary)
        co_return std::nullopt;
    // The message at the boundary is not included and stays in the conversation word for word.
    // With a start of 4 and a boundary of 10, messages 4 to 9 are copied. The boundary must not
    // lie before the start, or the range would be invalid.
    std::vector<ChatMessage> before(messages.begin() + contextStart(messages), messages.begin() + *boundary);
    QCoro::Task<ContextSummary> summarizing =
        summarizeMessages(std::move(framework), std::move(model), std::move(cancel), std::move(before),
                          settings.model(), settings.provider);
    ContextSummary summary = co_await summarizing;
    co_return BoundarySummary{*boundary, std::move(summary)};
}

std::vector<ChatMessage> withContextSummary(std::vector<ChatMessage> messages, qsizetype boundary,
                                            ContextSummary summary) {
    // A boundary that is negative or past the last message leaves the messages unchanged and drops
    // the summary. The index counts from the start of the list given to
    // summarizeBeforeLastQuestion, so the messages up to it must still be the same.
    if (boundary >= 0 && size_t(boundary) < messages.size())
        messages[size_t(boundary)].contextSummary = std::move(summary);
    return messages;
}

}  // namespace pelto::runtime
