/*
 * Splits the context a request would send into token estimates by kind. The list is first cut to
 * the messages from the latest summary on, and each one then adds to the running sums. The total
 * is taken separately from the whole list and may rest on a provider measurement, so the parts
 * need not add up to it.
 */
#include "agent/runtime/context_breakdown.h"

#include "agent/runtime/context_estimate.h"

namespace pelto::runtime {

namespace {

// What a message's calls add to it: their descriptions and the pictures of outputs still shown.
qint64 toolCallTokens(const ChatMessage &message) {
    // Subtracting the reply's own text keeps it from being counted twice, as it is already among
    // the replies.
    const qint64 described = tokenLength(message.textWithCallsDescribed()) - tokenLength(message.text);
    qint64 media = 0;
    for (const ToolCall &call : message.toolCalls)
        if (!call.outputCleared)
            media += call.mediaData().size();
    return (std::max<qint64>(0, described) + 3) / 4 + media * kTokensPerImage;
}

qint64 attachmentTokens(const ChatMessage &message) {
    // A message holding nothing but the attachments lets the shared estimator price them by its
    // own rules.
    ChatMessage attachmentsOnly(message.role, QString());
    attachmentsOnly.attachments = message.attachments;
    return estimateTokens({attachmentsOnly});
}

std::optional<qint64> systemTokens(const std::vector<ChatMessage> &sent) {
    // The newest measurement wins. The message carrying it is not subtracted, because the
    // measurement is treated as taken before that message joined the context.
    for (size_t i = sent.size(); i-- > 0;)
        if (sent[i].contextTokens)
            return std::max<qint64>(
                0, *sent[i].contextTokens - estimateTokens({sent.begin(), sent.begin() + qsizetype(i)}));
    return std::nullopt;
}

}  // namespace

ContextBreakdown contextBreakdown(const std::vector<ChatMessage> &messages) {
    const std::vector<ChatMessage> sent = sentMessages(messages);
    ContextBreakdown breakdown;
    for (const ChatMessage &message : sent) {
        if (message.contextSummary)
            breakdown.summary += estimateTextTokens(message.contextSummary->prompt());
        const qint64 words = estimateTextTokens(message.text + message.skillPrompt.value_or(QString()));
        (message.role == ChatRole::user ? breakdown.user : breakdown.replies) += words;
        breakdown.toolCalls += toolCallTokens(message);
        breakdown.attachments += attachmentTokens(message);
    }
    breakdown.total = contextTokensOf(messages);
    breakdown.system = systemTokens(sent);
    return breakdown;
}

}  // namespace pelto::runtime
