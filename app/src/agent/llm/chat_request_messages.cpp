/*
 * Turns one stored chat message into the messages of a model request. A user message collapses
 * into a single message whose parts follow a fixed order. A reply is cut at the offsets of its
 * answered calls: text and requests go into a model message, results into the tool message after
 * it, and reasoning is matched to these by round number. The part builders below are shared by
 * both paths and also callable on their own. Nothing here changes the stored record.
 */
#include "agent/llm/chat_request_messages.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <map>

namespace pelto::llm {

using genkit::Message;
using genkit::Part;
using genkit::Role;

namespace {

// Caps the reminder's length: with 21 changed files, 20 are named and the last line reads "… and 1
// more".
constexpr int changedFilesListed = 20;

bool hasNonSpace(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

std::vector<Message> userMessage(const ChatMessage &m) {
    Message message{Role::user, {}};
    auto &parts = message.content;
    if (m.contextSummary)
        parts.push_back(Part::makeText(m.contextSummary->prompt()));
    if (m.gitContext)
        parts.push_back(Part::makeText(*m.gitContext));
    if (m.hookContext)
        parts.push_back(Part::makeText(hookContextPrompt(*m.hookContext)));
    // An empty list counts as no list, otherwise the reminder would announce changes and name
    // none.
    if (m.changedFiles && !m.changedFiles->empty())
        parts.push_back(Part::makeText(changedFilesPrompt(*m.changedFiles)));
    for (const AgentReport &report : m.agentReports)
        parts.push_back(Part::makeText(report.prompt));
    if (m.skillPrompt)
        parts.push_back(Part::makeText(*m.skillPrompt));
    for (const Attachment &attachment : m.attachments)
        parts.push_back(attachmentPart(attachment));
    // A message always sends at least one part.
    if (!m.text.isEmpty() || (m.attachments.empty() && m.agentReports.empty()))
        parts.push_back(Part::makeText(m.text));
    return {std::move(message)};
}

// The reasoning this model can be sent back, by round; a later block of a round replaces an earlier.
std::map<qint64, std::vector<Part>> reasoningByRound(const ChatMessage &m, const QString &modelId) {
    // The map is sorted by round, which lets replyMessages take the last entry as the latest
    // reasoning.
    std::map<qint64, std::vector<Part>> byRound;
    for (const Reasoning &reasoning : m.reasoning) {
        // Reasoning is tied to the model that produced it, so blocks from any other model are
        // dropped here, before they can replace a usable block of the same round.
        if (reasoning.model != modelId || reasoning.parts.empty())
            continue;
        std::vector<Part> parts;
        for (const Json &stored : reasoning.parts)
            if (auto part = Part::fromJson(stored))
                parts.push_back(std::move(*part));
        byRound[reasoning.round] = std::move(parts);
    }
    return byRound;
}

std::vector<Message> replyMessages(const ChatMessage &m, const QString &modelId, bool withToolMessages) {
    std::vector<const ToolCall *> answered;
    for (const ToolCall &call : m.toolCalls)
        // A call whose stored request lost its name can't be answered to any provider; leaving it
        // out keeps the rest of the chat sendable.
        if (call.output && call.hasName())
            answered.push_back(&call);
    auto reasoning = reasoningByRound(m, modelId);

    // With no answered call this minimum stays, so reasoning of practically any round counts as
    // later than the calls. A call without a round counts as -1, below round 0.
    qint64 latestCallRound = std::numeric_limits<qint64>::min();
    for (const ToolCall *call : answered)
        latestCallRound = std::max(latestCallRound, call->round.value_or(-1));
    // Reasoning newer than every answered call belongs to the closing text. It is copied out
    // before the loop below starts moving entries from the map; no answered call has its round, so
    // it isn't sent twice.
    std::vector<Part> finalReasoning;
    if (!reasoning.empty() && reasoning.rbegin()->first > latestCallRound)
        finalReasoning = reasoning.rbegin()->second;

    // Without tool messages there is just one message, so reasoning that led up to the calls has
    // no place and only the final block is kept.
    if (!withToolMessages) {
        Message message{Role::model, std::move(finalReasoning)};
        message.content.push_back(Part::makeText(m.textWithCallsDescribed()));
        return {std::move(message)};
    }

    std::vector<Message> result;
    const QStringView text(m.text);
    qsizetype position = 0;
    for (size_t i = 0; i < answered.size();) {
        const ToolCall &first = *answered[i];
        size_t end = i + 1;
        // Calls are grouped only while neighbours share both offset and round. Two calls at offset
        // 12 in round 1 make one request and response pair; in rounds 1 and 2 they make two pairs.
        while (end < answered.size() && answered[end]->offset == first.offset && answered[end]->round == first.round)
            ++end;
        Message request{Role::model, {}};
        if (first.round) {
            // The entry is erased once used, so a second group of the same round, at another
            // offset, doesn't repeat the reasoning.
            if (auto it = reasoning.find(*first.round); it != reasoning.end()) {
                request.content = std::move(it->second);
                reasoning.erase(it);
            }
        }
        // Offsets of a damaged record are clamped so the text is never cut out of order.
        const qsizetype offset = std::clamp<qsizetype>(first.offset, position, text.size());
        // For the text "abc" and offsets 99 then 0, both clamp to 3: the first segment is "abc",
        // the second is empty. `position` never passes the end of the text, which std::clamp needs
        // for its bounds to be in order.
        const QStringView segment = text.mid(position, offset - position);
        if (hasNonSpace(segment))
            request.content.push_back(Part::makeText(segment.toString()));
        Message responses{Role::tool, {}};
        // Requests and results are added in the same pass, so their order matches within the pair.
        for (size_t k = i; k < end; ++k) {
            request.content.push_back(toolRequestPart(*answered[k]));
            responses.content.push_back(toolResponsePart(*answered[k]));
        }
        result.push_back(std::move(request));
        result.push_back(std::move(responses));
        position = offset;
        i = end;
    }
    const QStringView rest = text.mid(position);
    // White space after the last call isn't worth a message, and the final reasoning goes with it.
    // A reply without answered calls still gets its message, even when its text is empty.
    if (!result.empty() && !hasNonSpace(rest))
        return result;
    Message last{Role::model, std::move(finalReasoning)};
    last.content.push_back(Part::makeText(rest.toString()));
    result.push_back(std::move(last));
    return result;
}

}  // namespace

std::vector<Message> requestMessages(const ChatMessage &message, const QString &modelId, bool withToolMessages) {
    return message.role == ChatRole::user ? userMessage(message) : replyMessages(message, modelId, withToolMessages);
}

// The stored part is preferred because it keeps everything the model sent. The fallback has an
// empty ref and takes the name and input from the record's own accessors.
Part toolRequestPart(const ToolCall &call) {
    if (auto part = Part::fromJson(call.request); part && part->kind == Part::Kind::toolRequest)
        return *part;
    return Part::makeToolRequest(QString(), call.name(), call.input());
}

Part toolResponsePart(const ToolCall &call) {
    std::vector<Part> content;
    // The MIME type is what lies between "data:", five characters long, and the first semicolon.
    // In "data:image/png;base64,QUJD" the semicolon is at 14, so 14 - 5 = 9 characters give
    // "image/png".
    if (!call.outputCleared)
        for (const QString &url : call.mediaData())
            content.push_back(Part::makeMedia(url.mid(5, url.indexOf(u';') - 5), url));
    return Part::makeToolResponse(call.ref(), call.name(), call.modelOutput().value_or(Json()), std::move(content));
}

Part attachmentPart(const Attachment &attachment) {
    const QString &data = attachment.data();
    if (attachment.isBinary())
        return Part::makeMedia(attachment.mimeType(),
                               QStringLiteral("data:%1;base64,").arg(attachment.mimeType()) + data);
    if (attachment.isCommandOutput())
        return Part::makeText(QStringLiteral("The user ran this in their terminal:\n<command-output>\n") + data +
                              QStringLiteral("\n</command-output>"));
    if (attachment.isProcess())
        return Part::makeText(
            QStringLiteral("The user mentioned this process running on their computer, as it was "
                           "then; `controlProcess` can look at it again and control it:\n<process>\n") +
            data + QStringLiteral("\n</process>"));
    return Part::makeText(QStringLiteral("<file name=\"") + attachment.name() + QStringLiteral("\">\n") + data +
                          QStringLiteral("\n</file>"));
}

QString hookContextPrompt(const QString &context) {
    return QStringLiteral("<system-reminder>\nThe user's hooks added this context to the message:\n\n") + context +
           QStringLiteral("\n</system-reminder>");
}

QString changedFilesPrompt(const ChangedFiles &changedFiles) {
    QStringList lines{
        QStringLiteral("<system-reminder>"),
        QStringLiteral("Since you last read or changed them, these files were changed outside this conversation, "
                       "by the user or by a command like a formatter:"),
    };
    const auto count = static_cast<qsizetype>(changedFiles.size());
    for (qsizetype i = 0; i < std::min<qsizetype>(count, changedFilesListed); ++i) {
        // A path without a hash stands for a file that no longer exists.
        const auto &[path, hash] = changedFiles[i];
        lines.append(QStringLiteral("- ") + path + (hash ? QString() : QStringLiteral(" (deleted)")));
    }
    if (count > changedFilesListed)
        lines.append(QStringLiteral("- … and %1 more").arg(count - changedFilesListed));
    lines.append(QStringLiteral(
        "The changes were meant, so take them into account and don't undo them. What you read of these files "
        "before may be out of date: read them again before relying on it. Don't mention this reminder to the user."));
    lines.append(QStringLiteral("</system-reminder>"));
    return lines.join(u'\n');
}

}  // namespace pelto::llm
