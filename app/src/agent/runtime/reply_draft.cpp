/*
 * Gathers a reply piece by piece and decides when the chat is told to redraw. Streamed text and
 * reasoning go into buffers and pass through a throttled redraw, while calls, usage and sources
 * change the stored state and redraw at once. A round opens with `startRound`, takes text,
 * thoughts and calls, and closes with `endRound`, which settles its reasoning into one entry.
 * Positions of calls and reasoning are offsets into the text including what is still buffered, so
 * folding a buffer never shifts them. `applyTo` folds both buffers and lays the result over a
 * message.
 */
#include "agent/runtime/reply_draft.h"

#include <algorithm>
#include <set>

#include "agent/runtime/context_estimate.h"

namespace pelto::runtime {

using genkit::Part;

// `round_` stays unset here, so the first use of `round()` counts on from the rounds in the seeded
// calls and reasoning.
ReplyDraft::ReplyDraft(const ChatMessage &message, std::function<bool()> isActive, std::optional<QString> model,
                       std::function<void(ReplyDraft &)> onShow)
    : isActive_(std::move(isActive)), model_(std::move(model)), onShow_(std::move(onShow)),
      toolCalls_(message.toolCalls), sources_(message.sources), usage_(message.usage),
      contextTokens_(message.contextTokens), contextWindow_(message.contextWindow), cost_(message.cost),
      text_(message.text), reasoning_(message.reasoning) {
    redrawTimer_.setSingleShot(true);
    // A coarse timer may fire a little early, which would redraw inside the 50 ms.
    redrawTimer_.setTimerType(Qt::PreciseTimer);
    // The reply may stop while the timer waits, so activity is checked again when it fires.
    // Passing `this` as context ends the connection with the draft.
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        if (isActive_())
            show();
    });
}

ReplyDraft::~ReplyDraft() { dispose(); }

// Moves buffered chunks into the stored text before returning a copy, so callers see the whole
// text even when a redraw is still waiting.
QString ReplyDraft::text() {
    if (!textBuffer_.isEmpty()) {
        text_ += textBuffer_;
        textBuffer_.clear();
    }
    return text_;
}

// The buffer always belongs to the last entry, so it has to be folded before another entry is
// added or the last one is read.
void ReplyDraft::foldReasoningBuffer() {
    if (reasoningBuffer_.isEmpty() || reasoning_.empty())
        return;
    reasoning_.back().text += reasoningBuffer_;
    reasoningBuffer_.clear();
}

const std::vector<Reasoning> &ReplyDraft::reasoning() {
    foldReasoningBuffer();
    return reasoning_;
}

// Worked out once and then kept. Seeded calls of round 4 give 5; a message with no rounds gives -1
// + 1 = 0. Calls without a round are passed over.
qint64 ReplyDraft::round() {
    if (!round_) {
        qint64 highest = -1;
        for (const ToolCall &call : toolCalls_)
            if (call.round)
                highest = std::max(highest, *call.round);
        for (const Reasoning &entry : reasoning_)
            highest = std::max(highest, entry.round);
        round_ = highest + 1;
    }
    return *round_;
}

// Every redraw, throttled or not, cancels the waiting one and restarts the clock, so the next
// streamed chunk waits from this moment. Activity is not checked here; that is left to the
// callers.
void ReplyDraft::show() {
    redrawTimer_.stop();
    sinceShown_.restart();
    if (onShow_)
        onShow_(*this);
}

void ReplyDraft::flush() {
    if (redrawTimer_.isActive() && isActive_())
        show();
}

void ReplyDraft::dispose() { redrawTimer_.stop(); }

// A pending redraw is not moved by later chunks, so a steady stream still redraws every 50 ms.
void ReplyDraft::showText() {
    if (redrawTimer_.isActive())
        return;
    // With the last redraw 20 ms ago, 30 ms remain and the timer is set; after 70 ms the rest is
    // negative and the redraw happens now. Before the first redraw the clock is invalid and must
    // not be read, so the first chunk shows at once.
    const auto remaining =
        kRedrawInterval - std::chrono::milliseconds(sinceShown_.isValid() ? sinceShown_.elapsed() : 0);
    if (sinceShown_.isValid() && remaining.count() > 0)
        redrawTimer_.start(remaining);
    else
        show();
}

// The first round keeps the number `round()` gives; each later one takes the next.
void ReplyDraft::startRound(bool first, bool resuming) {
    const qint64 current = round();
    if (!first)
        round_ = current + 1;
    const QString &all = text();
    // Only noted here. `addText` writes the break together with the round's first real text, so a
    // round that brings only calls or thoughts leaves no stray blank lines.
    needsBreak_ = !resuming && !all.isEmpty() && !all.endsWith(u'\n');
    // Used by `endRound` as the place of reasoning that arrives only with the final message.
    roundStart_ = textLength();
    thinkingClock_.invalidate();
    thinkingTime_.reset();
}

void ReplyDraft::addText(const QString &text) {
    if (text.isEmpty())
        return;
    // The first text after thinking ends the measured time, so the time spent writing the answer
    // is not counted as thinking.
    if (thinkingClock_.isValid()) {
        thinkingTime_ = std::chrono::milliseconds(thinkingClock_.elapsed());
        thinkingClock_.invalidate();
    }
    if (needsBreak_)
        textBuffer_ += QStringLiteral("\n\n");
    textBuffer_ += text;
    needsBreak_ = false;
    showText();
}

void ReplyDraft::addThought(const QString &text) {
    if (text.isEmpty())
        return;
    // The first thought of a round opens its entry and starts the clock; later ones only extend
    // the buffer.
    if (reasoning_.empty() || reasoning_.back().round != round()) {
        thinkingClock_.start();
        thinkingTime_ = std::chrono::milliseconds(0);
        // Has to come before the new entry is added, or the previous round's leftover thoughts
        // would be appended to this one.
        foldReasoningBuffer();
        Reasoning entry;
        entry.offset = textLength();
        entry.round = round();
        entry.model = model_;
        reasoning_.push_back(std::move(entry));
    }
    reasoningBuffer_ += text;
    showText();
}

// Replaces what was streamed for the round by one entry, taking the final message's reasoning
// where it has some and the streamed text otherwise.
void ReplyDraft::endRound(const std::optional<genkit::Message> &message) {
    // Still running when no text followed the thoughts, for example when the round went straight
    // to tool calls.
    if (thinkingClock_.isValid()) {
        thinkingTime_ = std::chrono::milliseconds(thinkingClock_.elapsed());
        thinkingClock_.invalidate();
    }
    std::vector<Json> parts;
    if (message)
        for (const Part &part : message->content)
            if (part.kind == Part::Kind::reasoning)
                parts.push_back(part.toJson());
    foldReasoningBuffer();
    const qint64 current = round();
    const bool hasLast = !reasoning_.empty() && reasoning_.back().round == current;
    // Parts alone are enough for an entry, even if their text is empty, so what the provider sent
    // is kept for later requests.
    if (!parts.empty() || hasLast) {
        QString text = message ? reasoningIn(message->content) : QString();
        if (text.isEmpty() && hasLast)
            text = reasoning_.back().text;
        Reasoning entry;
        entry.text = text;
        entry.offset = hasLast ? reasoning_.back().offset : roundStart_;
        entry.round = current;
        entry.parts = std::move(parts);
        entry.model = model_;
        entry.duration = thinkingTime_;
        // The streamed entry is read for its text and offset above, so it can be removed only now.
        std::erase_if(reasoning_, [current](const Reasoning &r) { return r.round == current; });
        reasoning_.push_back(std::move(entry));
        show();
    }
    // Matters for a round without reasoning, whose last text may still wait for the timer; after
    // the `show()` above nothing is waiting.
    flush();
}

// Other kinds of parts are skipped. The calls of one response share the same offset and round, and
// the returned copies let the caller run them.
std::vector<ToolCall> ReplyDraft::addCalls(const std::vector<Part> &parts) {
    std::vector<ToolCall> added;
    for (const Part &part : parts) {
        if (part.kind != Part::Kind::toolRequest)
            continue;
        ToolCall call;
        call.request = part.toJson();
        call.offset = textLength();
        call.round = round();
        added.push_back(std::move(call));
    }
    toolCalls_.insert(toolCalls_.end(), added.begin(), added.end());
    show();
    return added;
}

// The result tells whether a call matched, not whether it changed, so the lookup comes before the
// activity check.
bool ReplyDraft::updateCall(const std::function<bool(const ToolCall &)> &test,
                            const std::function<ToolCall(const ToolCall &)> &update) {
    const auto found = std::find_if(toolCalls_.begin(), toolCalls_.end(), test);
    if (found == toolCalls_.end())
        return false;
    if (!isActive_())
        return true;
    *found = update(*found);
    show();
    return true;
}

void ReplyDraft::updateCalls(const std::vector<ToolCall> &calls) {
    // With five calls held and two given, the first three stay. If more are given than held,
    // nothing is kept and the whole list is replaced.
    const size_t keep = toolCalls_.size() - std::min(calls.size(), toolCalls_.size());
    toolCalls_.resize(keep);
    toolCalls_.insert(toolCalls_.end(), calls.begin(), calls.end());
    show();
}

// Missing usage adds zero. The context figure takes this request's input alone, not the running
// sum.
void ReplyDraft::addUsage(const std::optional<TokenUsage> &usage, bool context) {
    if (!isActive_())
        return;
    usage_ = usage_.value_or(TokenUsage{}) + usage.value_or(TokenUsage{});
    if (context)
        contextTokens_ = usage.value_or(TokenUsage{}).input;
    show();
}

void ReplyDraft::addSources(const std::vector<WebSource> &sources) {
    if (sources.empty() || !isActive_())
        return;
    sources_ = WebSource::merge(sources_, sources);
    show();
}

qint64 ReplyDraft::markOutputsCleared(const std::vector<size_t> &indexes) {
    std::vector<size_t> distinct;
    std::set<size_t> seen;
    // Indexes past the end are dropped and repeats kept once; if none is left, there is no redraw.
    for (size_t index : indexes)
        if (index < toolCalls_.size() && seen.insert(index).second)
            distinct.push_back(index);
    if (distinct.empty())
        return 0;
    qint64 saved = 0;
    for (size_t index : distinct) {
        ToolCall &call = toolCalls_[index];
        if (call.outputCleared)
            continue;
        // The estimate is taken on both sides of setting the flag, so only the difference counts
        // as saved. Calls cleared earlier add nothing.
        const qint64 before = toolOutputTokens(call);
        call.outputCleared = true;
        saved += before - toolOutputTokens(call);
    }
    if (contextTokens_)
        contextTokens_ = std::max<qint64>(0, *contextTokens_ - saved);
    show();
    return saved;
}

QString ReplyDraft::takeTextFrom(qsizetype offset) {
    if (offset < 0 || offset >= textLength())
        return QString();
    // The offset may point into text that is still buffered, so everything is folded before the
    // cut.
    const QString all = text();
    text_ = all.left(offset);
    // A break noted for the old end of the text no longer applies after the cut.
    needsBreak_ = false;
    show();
    return all.mid(offset);
}

// Fields the draft does not hold stay as they are in `message`. The model is overwritten even when
// the draft has none.
ChatMessage ReplyDraft::applyTo(const ChatMessage &message) {
    ChatMessage result = message;
    result.text = text();
    result.toolCalls = toolCalls_;
    result.reasoning = reasoning();
    result.sources = sources_;
    result.usage = usage_;
    result.model = model_;
    result.contextTokens = contextTokens_;
    result.contextWindow = contextWindow_;
    result.cost = cost_;
    return result;
}

QString ReplyDraft::reasoningIn(const std::vector<Part> &parts) {
    QString joined;
    for (const Part &part : parts)
        if (part.kind == Part::Kind::reasoning)
            joined += part.reasoning;
    return joined;
}

namespace {

// Keys of `above` win and the others stay: {a:1, b:2} under {a:3} gives {a:3, b:2}. Anything that
// is not an object counts as empty, and an empty result becomes no metadata at all.
std::optional<Json> laidOver(const std::optional<Json> &below, const std::optional<Json> &above) {
    Json merged = below && below->is_object() ? *below : Json::object();
    if (above && above->is_object())
        for (const auto &[key, value] : above->items())
            merged[key] = value;
    if (merged.empty())
        return std::nullopt;
    return merged;
}

}  // namespace

std::optional<genkit::Message> ReplyDraft::withStreamedReasoning(const std::optional<genkit::Message> &message,
                                                                 const std::vector<Part> &streamedParts) {
    // The message is returned untouched when there is none, when it has reasoning of its own, or
    // when the stream had none to add.
    if (!message || !reasoningIn(message->content).isEmpty() || reasoningIn(streamedParts).isEmpty())
        return message;
    std::vector<Part> merged;
    for (const Part &part : streamedParts) {
        if (part.kind != Part::Kind::reasoning && part.kind != Part::Kind::text)
            continue;
        // Neighbouring chunks of one kind become a single part, while a change of kind starts a
        // new one, so reasoning and text keep their streamed order. Metadata is merged because a
        // later chunk may bring keys the first one lacked.
        if (!merged.empty() && merged.back().kind == part.kind) {
            Part &previous = merged.back();
            previous.reasoning += part.reasoning;
            previous.text += part.text;
            previous.metadata = laidOver(previous.metadata, part.metadata);
        } else {
            merged.push_back(part);
        }
    }
    genkit::Message result{message->role, std::move(merged)};
    // Text and reasoning now come from the stream; everything else, such as tool requests, is
    // taken from the final message only, so it does not appear twice.
    for (const Part &part : message->content)
        if (part.kind != Part::Kind::reasoning && part.kind != Part::Kind::text)
            result.content.push_back(part);
    return result;
}

}  // namespace pelto::runtime
