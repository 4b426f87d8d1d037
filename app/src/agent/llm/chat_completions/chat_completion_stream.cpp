/*
 * Turns the decoded events of one streamed answer into chunks as they come and, when asked, into
 * the whole response. `add` passes choice 0 to `addChoice`, which routes text and reasoning to
 * `addText` and `addReasoning`; these append to a running string and push a chunk with the same
 * piece, so the final message holds what was streamed. Tool calls only collect in `toolCalls_`,
 * and `toResponse` parses their arguments once the pieces are joined. `toResponse` changes no
 * state, so it also works on a stream that broke off.
 */
#include "agent/llm/chat_completions/chat_completion_stream.h"

#include "agent/llm/genkit/model_error.h"
#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::FinishReason;
using genkit::GenerateChunk;
using genkit::Part;

// Tool-call indexes past this are not a real answer's; they are dropped rather than kept.
constexpr qint64 kMaxToolCallIndex = 4096;

GenerateChunk chunkOf(Part part) {
    GenerateChunk chunk;
    chunk.content.push_back(std::move(part));
    return chunk;
}

// Gives an empty object when the joined text is empty, does not parse, or is JSON of another type.
// A call cut off after `{"a"` thus still becomes a request, with `{}` as its input.
Json argumentsOf(const QByteArray &text) {
    if (text.isEmpty())
        return Json::object();
    std::optional<Json> json = parseJson(text);
    return json && json->is_object() ? std::move(*json) : Json::object();
}

// A finished round of tool calls counts as a normal stop. A word not listed here gives `other`,
// while the word itself stays readable in `finishMessage`.
FinishReason finishReasonOf(const std::optional<QString> &reason) {
    if (!reason)
        return FinishReason::interrupted;
    if (*reason == QLatin1String("stop") || *reason == QLatin1String("tool_calls") ||
        *reason == QLatin1String("function_call"))
        return FinishReason::stop;
    if (*reason == QLatin1String("length"))
        return FinishReason::length;
    if (*reason == QLatin1String("content_filter"))
        return FinishReason::blocked;
    return FinishReason::other;
}

}  // namespace

void ChatCompletionStream::add(const Json &chunk, std::vector<GenerateChunk> &chunks) {
    // A member set to null is no failure. Otherwise the whole chunk goes along as the error's
    // details.
    if (auto error = chunk.find("error"); error != chunk.end() && !error->is_null())
        throw genkit::ModelError(
            genkit::StatusCode::unknown,
            QStringLiteral("API error: ") + openAiMessageOf(chunk).value_or(QStringLiteral("the stream failed")),
            QString::fromUtf8(toJsonBytes(chunk)));
    // A later usage object replaces an earlier one. It is read before the check of `choices`, so a
    // chunk with usage and no choices list still counts.
    if (const Json *usage = objectAt(chunk, "usage"))
        usage_ = *usage;
    auto choices = chunk.find("choices");
    if (choices == chunk.end() || !choices->is_array())
        return;
    for (const Json &choice : *choices) {
        if (!choice.is_object())
            continue;
        // Only the first choice is assembled. A missing index counts as 0; index 1, or an index
        // that is not a number, skips the choice.
        auto index = choice.find("index");
        if (index != choice.end() && !(index->is_number() && index->get<double>() == 0))
            continue;
        addChoice(choice, chunks);
    }
}

void ChatCompletionStream::addChoice(const Json &choice, std::vector<GenerateChunk> &chunks) {
    // Read before `delta`, because a closing choice may carry a reason and no delta.
    if (auto reason = textAt(choice, "finish_reason"))
        finishReason_ = *reason;
    const Json *delta = objectAt(choice, "delta");
    if (!delta)
        return;
    // Servers name the reasoning delta differently; `reasoning_content` wins when both come.
    std::optional<QString> reasoning = textAt(*delta, "reasoning_content");
    if (!reasoning)
        reasoning = textAt(*delta, "reasoning");
    if (reasoning)
        addReasoning(*reasoning, chunks);
    if (auto content = delta->find("content"); content != delta->end()) {
        // Content that is null or an object matches neither branch and adds nothing.
        if (content->is_string())
            addText(content->get<QString>(), chunks);
        else if (content->is_array())
            addContentParts(*content, chunks);
    }
    // A model that declines says so in a member of its own; that sentence is all the user gets, so
    // it is the answer's text.
    if (auto refusal = textAt(*delta, "refusal"))
        addText(*refusal, chunks);
    if (auto calls = delta->find("tool_calls"); calls != delta->end() && calls->is_array())
        addToolCalls(*calls);
}

void ChatCompletionStream::addContentParts(const Json &parts, std::vector<GenerateChunk> &chunks) {
    for (const Json &part : parts) {
        // A part without a type leaves this empty, which equals neither name below, so the part is
        // skipped.
        const std::optional<QString> type = textAt(part, "type");
        if (type == QStringLiteral("text")) {
            if (auto text = textAt(part, "text"))
                addText(*text, chunks);
        } else if (type == QStringLiteral("thinking")) {
            // A thinking part holds a list of typed pieces of its own, and only its text pieces
            // become reasoning.
            auto thinking = part.find("thinking");
            if (thinking == part.end() || !thinking->is_array())
                continue;
            for (const Json &piece : *thinking)
                if (textAt(piece, "type") == QStringLiteral("text"))
                    if (auto text = textAt(piece, "text"))
                        addReasoning(*text, chunks);
        }
    }
}

void ChatCompletionStream::addText(const QString &text, std::vector<GenerateChunk> &chunks) {
    if (text.isEmpty())
        return;
    text_ += text;
    chunks.push_back(chunkOf(Part::makeText(text)));
}

void ChatCompletionStream::addReasoning(const QString &reasoning, std::vector<GenerateChunk> &chunks) {
    if (reasoning.isEmpty())
        return;
    reasoning_ += reasoning;
    chunks.push_back(chunkOf(Part::makeReasoning(reasoning)));
}

void ChatCompletionStream::addToolCalls(const Json &calls) {
    qint64 position = 0;
    for (const Json &entry : calls) {
        // An entry without an index takes its place in this chunk's list as the key, so a lone one
        // continues call 0. `position` also advances past entries that are skipped.
        const qint64 key = countAt(entry, "index").value_or(position);
        ++position;
        if (!entry.is_object() || key < 0 || key > kMaxToolCallIndex)
            continue;
        // Creates the call on first sight, even if it never gets a name; `toResponse` leaves a
        // nameless one out.
        ToolCall &call = toolCalls_[key];
        // A later non-empty id or name replaces the earlier one, whereas arguments are appended.
        if (auto id = textAt(entry, "id"); id && !id->isEmpty())
            call.id = *id;
        const Json *function = objectAt(entry, "function");
        if (!function)
            continue;
        if (auto name = textAt(*function, "name"); name && !name->isEmpty())
            call.name = *name;
        if (auto arguments = function->find("arguments"); arguments != function->end()) {
            // Pieces are joined as bytes and parsed only at the end, since `{"a"` and `:1}` are no
            // JSON on their own. Arguments sent as an object are written out as JSON text first.
            if (arguments->is_string()) {
                const std::string &piece = arguments->get_ref<const std::string &>();
                call.arguments.append(piece.data(), static_cast<qsizetype>(piece.size()));
            } else if (arguments->is_object()) {
                call.arguments += toJsonBytes(*arguments);
            }
        }
    }
}

genkit::GenerateResponse ChatCompletionStream::toResponse() const {
    genkit::Message message{genkit::Role::model, {}};
    if (!reasoning_.isEmpty())
        message.content.push_back(Part::makeReasoning(reasoning_));
    if (!text_.isEmpty())
        message.content.push_back(Part::makeText(text_));
    qint64 position = 0;
    for (const auto &[key, call] : toolCalls_) {
        // A made-up ref uses the call's rank among the keys, not the key itself: keys 3 and 9 give
        // `call_0` and `call_1`. Nameless calls take a number too.
        const qint64 n = position++;
        if (call.name.isEmpty())
            continue;
        const QString ref = call.id.isEmpty() ? QStringLiteral("call_%1").arg(n) : call.id;
        message.content.push_back(Part::makeToolRequest(ref, call.name, argumentsOf(call.arguments)));
    }
    genkit::GenerateResponse response;
    response.message = std::move(message);
    response.finishReason = finishReasonOf(finishReason_);
    response.finishMessage = finishReason_.value_or(QString());
    // Stays unset when no usage object came, which differs from counts of 0.
    if (usage_)
        response.usage = chatCompletionsUsage(*usage_);
    return response;
}

genkit::GenerationUsage chatCompletionsUsage(const Json &usage) {
    genkit::GenerationUsage u;
    const std::optional<qint64> prompt = countAt(usage, "prompt_tokens");
    const std::optional<qint64> completion = countAt(usage, "completion_tokens");
    const std::optional<qint64> total = countAt(usage, "total_tokens");
    // With prompt 100, completion 20 and total 150 the output ends up as 50; with total 110 the
    // difference is only 10, so 20 stays.
    u.inputTokens = prompt.value_or(0);
    u.outputTokens = completion.value_or(0);
    // The counts come from outside: the subtraction is done only on values that cannot overflow.
    if (prompt && completion && total && *prompt >= 0 && *total >= 0 && *total - *prompt > *completion)
        u.outputTokens = *total - *prompt;
    if (const Json *details = objectAt(usage, "completion_tokens_details"))
        u.thoughtsTokens = countAt(*details, "reasoning_tokens").value_or(0);
    if (const Json *details = objectAt(usage, "prompt_tokens_details"))
        u.cacheReadTokens = countAt(*details, "cached_tokens").value_or(0);
    return u;
}

}  // namespace pelto::llm
