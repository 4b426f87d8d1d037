#pragma once
// The reply being written, held apart from the chat state while it grows: its text, reasoning,
// tool calls, web sources, token usage and context figures. Chunks arrive far faster than a screen
// needs them, so streamed text and reasoning are gathered in buffers and the chat is redrawn at most
// every 50 ms for them; every other change (calls, usage, sources, a round's end) redraws at once.
// On each redraw `onShow` gets the draft, and the chat puts `applyTo` of it in place of the reply's
// message, so every save holds the reply as far as it has come.
//
// The loop, the tool runner, parallel tool calls and side requests all write into one draft on the
// UI thread, without locks: no operation waits.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "agent/llm/genkit/message.h"
#include "shared/models/chat_message.h"

namespace pelto::runtime {

// The shortest time between two redraws of streamed text.
inline constexpr std::chrono::milliseconds kRedrawInterval{50};

class ReplyDraft : public QObject {
    Q_OBJECT
public:
    // Seeds text, calls, reasoning, sources, usage and the context figures from the reply's message.
    // `model` is the model's id (or an outside agent's name), written into the message and every
    // reasoning entry.
    ReplyDraft(const ChatMessage &message, std::function<bool()> isActive, std::optional<QString> model,
               std::function<void(ReplyDraft &)> onShow);
    ~ReplyDraft() override;

    bool isActive() const { return isActive_(); }
    const std::optional<QString> &model() const { return model_; }
    QString text();
    qsizetype textLength() const { return text_.size() + textBuffer_.size(); }
    const std::vector<Reasoning> &reasoning();
    const std::vector<ToolCall> &toolCalls() const { return toolCalls_; }
    const std::vector<WebSource> &sources() const { return sources_; }
    const std::optional<TokenUsage> &usage() const { return usage_; }
    const std::optional<qint64> &contextTokens() const { return contextTokens_; }
    const std::optional<qint64> &contextWindow() const { return contextWindow_; }
    // Plain setters: the caller decides when to show.
    void setUsage(std::optional<TokenUsage> usage) { usage_ = std::move(usage); }
    void setContextTokens(std::optional<qint64> tokens) { contextTokens_ = tokens; }
    void setContextWindow(std::optional<qint64> window) { contextWindow_ = window; }

    // Redraws now.
    void show();
    // Redraws now when a throttled redraw is waiting and the reply is still active.
    void flush();
    // Drops a waiting redraw.
    void dispose();

    // A round is one model request. A new round's text is set apart by a blank line unless it
    // resumes a reply the output limit cut off.
    void startRound(bool first = false, bool resuming = false);
    void addText(const QString &text);
    void addThought(const QString &text);
    // Ends the round with the response's final message (none when it had none): the round's
    // reasoning becomes one entry with the parts the provider needs back.
    void endRound(const std::optional<genkit::Message> &message);

    // New calls for the tool-request parts, placed at the current end of the text.
    std::vector<ToolCall> addCalls(const std::vector<genkit::Part> &parts);
    // Replaces the first call `test` accepts by `update` of it. False when none matches; true and
    // nothing changed when the reply has stopped.
    bool updateCall(const std::function<bool(const ToolCall &)> &test,
                    const std::function<ToolCall(const ToolCall &)> &update);
    // Replaces the last calls by these: how a tool runner writes back the round it runs.
    void updateCalls(const std::vector<ToolCall> &calls);
    // Usage of a side request (web search, a subagent); with `context`, it also sets the context figure.
    void addUsage(const std::optional<TokenUsage> &usage, bool context = false);
    void addSources(const std::vector<WebSource> &sources);
    // Marks the calls at these indexes cleared and lowers the context figure by what that saved.
    qint64 markOutputsCleared(const std::vector<size_t> &indexes);
    // Cuts the text at `offset` (UTF-16 units) and returns what was cut; "" when nothing is past it.
    QString takeTextFrom(qsizetype offset);

    ChatMessage applyTo(const ChatMessage &message);

    // The reasoning texts among the parts, joined.
    static QString reasoningIn(const std::vector<genkit::Part> &parts);
    // Puts the reasoning a provider streamed but left out of its final message back into it.
    static std::optional<genkit::Message> withStreamedReasoning(const std::optional<genkit::Message> &message,
                                                                const std::vector<genkit::Part> &streamedParts);

private:
    qint64 round();
    void showText();
    void foldReasoningBuffer();

    std::function<bool()> isActive_;
    std::optional<QString> model_;
    std::function<void(ReplyDraft &)> onShow_;
    std::vector<ToolCall> toolCalls_;
    std::vector<WebSource> sources_;
    std::optional<TokenUsage> usage_;
    std::optional<qint64> contextTokens_;
    std::optional<qint64> contextWindow_;
    std::optional<double> cost_;
    QString text_;
    QString textBuffer_;
    std::vector<Reasoning> reasoning_;
    QString reasoningBuffer_;
    QTimer redrawTimer_;
    QElapsedTimer sinceShown_;
    std::optional<qint64> round_;
    bool needsBreak_ = false;
    qsizetype roundStart_ = 0;
    QElapsedTimer thinkingClock_;
    std::optional<std::chrono::milliseconds> thinkingTime_;
};

}  // namespace pelto::runtime
