#include "agent/runtime/context_estimate.h"

namespace pelto::runtime {

namespace {

bool isDense(char16_t unit) {
    return (unit >= 0x1100 && unit <= 0x11FF) || (unit >= 0x2E80 && unit <= 0x9FFF) ||
           (unit >= 0xAC00 && unit <= 0xD7AF) || (unit >= 0xD800 && unit <= 0xDBFF) ||
           (unit >= 0xF900 && unit <= 0xFAFF) || (unit >= 0xFF00 && unit <= 0xFFEF);
}

struct MessageSize {
    qint64 characters = 0;
    qint64 images = 0;
};

MessageSize sizeOf(const ChatMessage &message) {
    MessageSize size;
    if (message.contextSummary)
        size.characters += tokenLength(message.contextSummary->prompt());
    size.characters += tokenLength(message.skillPrompt.value_or(QString()));
    size.characters += tokenLength(message.textWithCallsDescribed());
    for (const ToolCall &call : message.toolCalls)
        if (!call.outputCleared)
            size.images += call.mediaData().size();
    for (const Attachment &attachment : message.attachments) {
        if (attachment.mimeType().startsWith(QLatin1String("image/")))
            size.images += 1;
        else if (attachment.mimeType() == QLatin1String("application/pdf"))
            size.images += attachment.pdfPageCount();
        else
            size.characters += tokenLength(attachment.data());
    }
    return size;
}

qint64 quartersUp(qint64 characters) { return (characters + 3) / 4; }

}  // namespace

namespace {

template <typename Messages>
qsizetype contextStartIn(const Messages &messages) {
    for (qsizetype i = qsizetype(messages.size()) - 1; i >= 0; --i)
        if (messages[size_t(i)].contextSummary)
            return i;
    return 0;
}

template <typename Messages>
std::optional<qsizetype> compactionBoundaryIn(const Messages &messages) {
    const qsizetype start = contextStartIn(messages);
    for (qsizetype i = qsizetype(messages.size()) - 1; i >= 0; --i)
        if (messages[size_t(i)].role == ChatRole::user)
            return i > start ? std::optional(i) : std::nullopt;
    return std::nullopt;
}

}  // namespace

qsizetype contextStart(const std::vector<ChatMessage> &messages) { return contextStartIn(messages); }

template <std::same_as<MessageList> Messages>
qsizetype contextStart(const Messages &messages) {
    return contextStartIn(messages);
}
template qsizetype contextStart(const MessageList &);

std::vector<ChatMessage> sentMessages(const std::vector<ChatMessage> &messages) {
    return {messages.begin() + contextStart(messages), messages.end()};
}

std::optional<qsizetype> compactionBoundary(const std::vector<ChatMessage> &messages) {
    return compactionBoundaryIn(messages);
}

template <std::same_as<MessageList> Messages>
std::optional<qsizetype> compactionBoundary(const Messages &messages) {
    return compactionBoundaryIn(messages);
}
template std::optional<qsizetype> compactionBoundary(const MessageList &);

qint64 tokenLength(QStringView text) {
    qint64 length = text.size();
    for (QChar unit : text)
        if (isDense(unit.unicode()))
            length += 3;
    return length;
}

qint64 estimateTextTokens(QStringView text) { return quartersUp(tokenLength(text)); }

namespace {

// The estimate of the messages from `from` on.
template <typename Messages>
qint64 estimateTokensFrom(const Messages &messages, qsizetype from) {
    MessageSize total;
    for (qsizetype i = from; i < qsizetype(messages.size()); ++i) {
        const MessageSize size = sizeOf(messages[size_t(i)]);
        total.characters += size.characters;
        total.images += size.images;
    }
    return total.images * kTokensPerImage + quartersUp(total.characters);
}

template <typename Messages>
qint64 contextTokensIn(const Messages &messages) {
    const qsizetype start = contextStartIn(messages);
    for (qsizetype i = qsizetype(messages.size()); i-- > start;)
        if (const std::optional<qint64> &counted = messages[size_t(i)].contextTokens)
            return *counted + estimateTokensFrom(messages, i);
    return estimateTokensFrom(messages, start);
}

template <typename Messages>
std::optional<qint64> contextWindowIn(const Messages &messages) {
    for (qsizetype i = qsizetype(messages.size()); i-- > 0;)
        if (const std::optional<qint64> &window = messages[size_t(i)].contextWindow)
            return window;
    return std::nullopt;
}

}  // namespace

qint64 estimateTokens(const std::vector<ChatMessage> &messages) { return estimateTokensFrom(messages, 0); }

qint64 contextTokensOf(const std::vector<ChatMessage> &messages) { return contextTokensIn(messages); }

template <std::same_as<MessageList> Messages>
qint64 contextTokensOf(const Messages &messages) {
    return contextTokensIn(messages);
}
template qint64 contextTokensOf(const MessageList &);

std::optional<qint64> contextWindowOf(const std::vector<ChatMessage> &messages) { return contextWindowIn(messages); }

template <std::same_as<MessageList> Messages>
std::optional<qint64> contextWindowOf(const Messages &messages) {
    return contextWindowIn(messages);
}
template std::optional<qint64> contextWindowOf(const MessageList &);

qint64 toolOutputTokens(const ToolCall &call) {
    if (!call.output)
        return 0;
    const qint64 images = call.outputCleared ? 0 : call.mediaData().size();
    const QString json = QString::fromUtf8(toJsonBytes(call.modelOutput().value_or(Json())));
    return images * kTokensPerImage + quartersUp(tokenLength(json));
}

}  // namespace pelto::runtime
