/*
 * Estimates how many tokens a chat occupies and finds which part of it is sent. Texts are weighed
 * in quarter tokens and pictures are counted apart, and the two become tokens in one final step.
 * The newest summary marks where the sent part starts, and the boundary and the context total both
 * build on that start. A provider measurement, where one exists, replaces the estimate of what
 * came before it.
 */
#include "agent/runtime/context_estimate.h"

namespace pelto::runtime {

namespace {

// Tests single UTF-16 units. Of a surrogate pair just the first half is in range, so an emoji
// weighs 4 + 1 = 5 quarters rather than 8.
bool isDense(char16_t unit) {
    return (unit >= 0x1100 && unit <= 0x11FF) || (unit >= 0x2E80 && unit <= 0x9FFF) ||
           (unit >= 0xAC00 && unit <= 0xD7AF) || (unit >= 0xD800 && unit <= 0xDBFF) ||
           (unit >= 0xF900 && unit <= 0xFAFF) || (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Rounds up: 0 gives 0, 1 to 4 give 1 and 5 gives 2.
qint64 quartersUp(qint64 characters) { return (characters + 3) / 4; }

// The readers below take a vector or a MessageList alike, so a chat's list is read in place.
template <typename Messages>
qsizetype contextStartIn(const Messages &messages) {
    for (qsizetype i = qsizetype(messages.size()) - 1; i >= 0; --i)
        if (messages[size_t(i)].contextSummary)
            return i;
    // Also the answer when no summary exists, since the whole list is then sent.
    return 0;
}

template <typename Messages>
std::optional<qsizetype> compactionBoundaryIn(const Messages &messages) {
    // The last question must lie after the start. At the start itself, either as the first message
    // or as one already carrying notes, there is nothing between them to summarize.
    const qsizetype start = contextStartIn(messages);
    for (qsizetype i = qsizetype(messages.size()) - 1; i >= 0; --i)
        if (messages[size_t(i)].role == ChatRole::user)
            return i > start ? std::optional(i) : std::nullopt;
    return std::nullopt;
}

// The estimate of the messages from `first` on.
template <typename Messages>
qint64 estimateFrom(const Messages &messages, std::size_t first) {
    // Weights are summed before rounding: three texts of 5 quarters make 15, or 4 tokens, where
    // rounding each would give 6.
    MessageWeight total;
    for (std::size_t i = first; i < messages.size(); ++i) {
        const MessageWeight weight = weightOf(messages[i]);
        total.characters += weight.characters;
        total.images += weight.images;
    }
    return tokensOfWeight(total);
}

template <typename Messages>
qint64 contextTokensIn(const Messages &messages) {
    // The search stops at the start, because a measurement from before the summary describes a
    // context that is no longer sent. The estimate added to a measurement includes the measured
    // message itself.
    const auto start = std::size_t(contextStartIn(messages));
    for (std::size_t i = messages.size(); i-- > start;)
        if (messages[i].contextTokens)
            return *messages[i].contextTokens + estimateFrom(messages, i);
    return estimateFrom(messages, start);
}

template <typename Messages>
std::optional<qint64> contextWindowIn(const Messages &messages) {
    // Searches the whole list, since a summary does not change the model's window.
    for (std::size_t i = messages.size(); i-- > 0;)
        if (messages[i].contextWindow)
            return messages[i].contextWindow;
    return std::nullopt;
}

}  // namespace

MessageWeight weightOf(const ChatMessage &message) {
    MessageWeight weight;
    if (message.contextSummary)
        weight.characters += tokenLength(message.contextSummary->prompt());
    weight.characters += tokenLength(message.skillPrompt.value_or(QString()));
    weight.characters += tokenLength(message.textWithCallsDescribed());
    // A cleared output no longer sends its pictures, so they must not be counted.
    for (const ToolCall &call : message.toolCalls)
        if (!call.outputCleared)
            weight.images += call.mediaData().size();
    for (const Attachment &attachment : message.attachments) {
        // An image counts as one picture and a PDF as one per page; other files count by their
        // text.
        if (attachment.mimeType().startsWith(QLatin1String("image/")))
            weight.images += 1;
        else if (attachment.mimeType() == QLatin1String("application/pdf"))
            weight.images += attachment.pdfPageCount();
        else
            weight.characters += tokenLength(attachment.data());
    }
    return weight;
}

qint64 tokensOfWeight(MessageWeight weight) { return weight.images * kTokensPerImage + quartersUp(weight.characters); }

qsizetype contextStart(const std::vector<ChatMessage> &messages) { return contextStartIn(messages); }

std::vector<ChatMessage> sentMessages(const std::vector<ChatMessage> &messages) {
    return {messages.begin() + contextStart(messages), messages.end()};
}

std::optional<qsizetype> compactionBoundary(const std::vector<ChatMessage> &messages) {
    return compactionBoundaryIn(messages);
}

std::optional<qsizetype> compactionBoundary(const MessageList &messages) { return compactionBoundaryIn(messages); }

qint64 tokenLength(QStringView text) {
    // A dense unit weighs 1 + 3 = 4 quarters, a full token, while four Latin letters share one.
    qint64 length = text.size();
    for (QChar unit : text)
        if (isDense(unit.unicode()))
            length += 3;
    return length;
}

qint64 estimateTextTokens(QStringView text) { return quartersUp(tokenLength(text)); }

qint64 estimateTokens(const std::vector<ChatMessage> &messages) { return estimateFrom(messages, 0); }

qint64 contextTokensOf(const std::vector<ChatMessage> &messages) { return contextTokensIn(messages); }

qint64 contextTokensOf(const MessageList &messages) { return contextTokensIn(messages); }

std::optional<qint64> contextWindowOf(const std::vector<ChatMessage> &messages) { return contextWindowIn(messages); }

std::optional<qint64> contextWindowOf(const MessageList &messages) { return contextWindowIn(messages); }

qint64 toolOutputTokens(const ToolCall &call) {
    if (!call.output)
        return 0;
    // Clearing drops the pictures, but the JSON the model still receives is counted either way.
    const qint64 images = call.outputCleared ? 0 : call.mediaData().size();
    const QString json = QString::fromUtf8(toJsonBytes(call.modelOutput().value_or(Json())));
    return images * kTokensPerImage + quartersUp(tokenLength(json));
}

}  // namespace pelto::runtime
